#include "core/temp_files.h"

#include <windows.h>

#include "base/handles.h"

namespace orvix {

namespace {
// Creates an empty file unless the name is taken; GetLastError tells why it was not.
bool CreateNew(const std::string& name) {
  return bool(OwnedFile(CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr)));
}

bool NameTaken() {
  return GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS;
}
}  // namespace

std::string TEMPDIRECTORY() try {
  char buffer[MAX_PATH] = {};
  DWORD length = GetTempPathA(sizeof buffer, buffer);
  if (length == 0 || length >= sizeof buffer) return {};
  return std::string(buffer, length);
} catch (...) {
  return {};
}

std::string UNIQUETEMPNAME(host::Str prefix, host::Str directory) try {
  std::string dir = host::Clip(directory);
  std::string pre = host::Clip(prefix).substr(0, 3);
  char buffer[MAX_PATH] = {};
  if (GetTempFileNameA(dir.c_str(), pre.c_str(), 0, buffer) == 0) return {};
  return host::Clip(buffer);
} catch (...) {
  return {};
}

std::string ReserveTempName() try {
  return UNIQUETEMPNAME(TempPrefix, TEMPDIRECTORY());
} catch (...) {
  return {};
}

std::string ReserveDatedTempName() try {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string name = TEMPDIRECTORY() + host::TodayD11() + host::NowT5() + "_" +
                       std::to_string(host::Random(1, 100)) + "kjj___.bmp";
    if (name.size() > 511) return {};
    if (CreateNew(name)) return name;
    if (!NameTaken()) return {};
  }
  return {};
} catch (...) {
  return {};
}

TempFile ReserveBeside(const std::string& name) try {
  host::FileNameParts parts = host::FnSplit(name);
  std::string directory = parts.drive + parts.dir;
  return TempFile(UNIQUETEMPNAME(TempPrefix, directory.empty() ? "." : directory));
} catch (...) {
  return {};
}

bool TempFile::MoveOver(const std::string& name) {
  if (name_.empty() || !MoveFileExA(name_.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING))
    return false;
  release();
  return true;
}

TypedTempFile ReserveTypedTempName(std::string_view ending) {
  TypedTempFile file;
  for (int attempt = 0; attempt < 100; ++attempt) {
    TempFile reserved(ReserveTempName());
    if (reserved.empty()) return {};
    // The previous reservation is given back only now, so this attempt has another name.
    file.reserved_ = std::move(reserved);
    std::string typed = file.reserved_.name() + std::string(ending);
    if (CreateNew(typed)) {
      file.typed_ = TempFile(typed);
      return file;
    }
    if (!NameTaken()) return {};
  }
  return {};
}

}  // namespace orvix
