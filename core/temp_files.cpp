#include "core/temp_files.h"

#include <windows.h>

#include <atomic>
#include <charconv>
#include <iterator>

#include "base/handles.h"
#include "core/path_limit.h"
#include "core/wide_text.h"

namespace orvix {

namespace {
// Creates an empty file unless the name is taken, and gives it open; GetLastError tells why it
// was not made.
UniqueKernelHandle CreateNew(const std::string& name, DWORD access = GENERIC_WRITE) {
  return OwnedFile(CreateFileA(name.c_str(), access, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool NameTaken() {
  return GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS;
}

// GetTempFileName takes a folder of at most MAX_PATH - 14 characters, room for the name it
// adds; past it Windows fails, while Wine makes a file whose name it cannot hand back whole.
constexpr std::size_t MaxTempFolder = MAX_PATH - 14;

// Whether the temporary directory leaves room for the name made in it (the directory alone
// when the system makes the name); says why not when it does not.
bool TempRoom(const std::string& directory, const std::string& name = {}) {
  if (name.empty() ? WideLength(directory) <= MaxTempFolder : NameTooLong(name).empty())
    return true;
  host::Message("The temporary folder's name is too long for Windows: " + directory + " (" +
                std::to_string(WideLength(directory)) + " characters)");
  return false;
}
}  // namespace

namespace {
// The wide calls count characters, where the ANSI ones count the code page's bytes into room
// for MAX_PATH of them: under UTF-8 a folder of 100 characters can take 300.
std::string Narrow(const wchar_t* text) {
  int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return {};
  std::string narrow(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, narrow.data(), bytes, nullptr, nullptr);
  narrow.pop_back();  // the terminator
  return narrow;
}
}  // namespace

std::string TEMPDIRECTORY() try {
  wchar_t buffer[MAX_PATH] = {};
  DWORD length = GetTempPathW(MAX_PATH, buffer);
  if (length == 0 || length >= MAX_PATH) return {};
  return Narrow(buffer);
} catch (...) {
  return {};
}

std::string UNIQUETEMPNAME(host::Str prefix, host::Str directory) try {
  std::string dir = host::Clip(directory);
  std::string pre = host::Clip(prefix).substr(0, 3);
  if (WideLength(dir) > MaxTempFolder) return {};
  WideText wideDir(dir), widePre(pre);
  if (!wideDir || !widePre) return {};
  wchar_t buffer[MAX_PATH] = {};
  if (GetTempFileNameW(wideDir.get(), widePre.get(), 0, buffer) == 0) return {};
  return host::Clip(Narrow(buffer));
} catch (...) {
  return {};
}

std::string ReserveTempName() try {
  const std::string directory = TEMPDIRECTORY();
  if (!TempRoom(directory)) return {};
  return UNIQUETEMPNAME(TempPrefix, directory);
} catch (...) {
  return {};
}

std::string ReserveDatedTempName() try {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string directory = TEMPDIRECTORY();
    std::string name = directory + host::TodayD11() + host::NowT5() + "_" +
                       std::to_string(host::Random(1, 100)) + "kjj___.bmp";
    if (!TempRoom(directory, name)) return {};
    if (CreateNew(name)) return name;
    if (!NameTaken()) return {};
  }
  return {};
} catch (...) {
  return {};
}

namespace {
// The names ReserveBeside makes: TempPrefix, process id, "-", number, ".tmp".
std::string BesideName(DWORD process, unsigned number) {
  return TempPrefix + std::to_string(process) + "-" + std::to_string(number) + ".tmp";
}

// The process id in a name that BesideName made; 0 for any other name.
DWORD BesideWriter(std::string_view name) {
  std::string_view prefix = TempPrefix, ending = ".tmp";
  if (!name.starts_with(prefix) || !name.ends_with(ending)) return 0;
  name = name.substr(prefix.size(), name.size() - prefix.size() - ending.size());
  std::size_t dash = name.find('-');
  DWORD process = 0;
  unsigned number = 0;
  auto whole = [](std::string_view digits, auto& value) {
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return !digits.empty() && error == std::errc() && end == digits.data() + digits.size();
  };
  if (dash == std::string_view::npos || !whole(name.substr(0, dash), process) ||
      !whole(name.substr(dash + 1), number))
    return 0;
  return process;
}

// Whether the process may still be writing the file last written at that time. Ids are given
// again once a process is gone: one that started after the file was written is another.
bool WriterRuns(DWORD process, const FILETIME& written) {
  UniqueKernelHandle h(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, process));
  // A process of another user can be there without letting itself be opened.
  if (!h) return GetLastError() == ERROR_ACCESS_DENIED;
  FILETIME started, ended, kernel, user;
  if (WaitForSingleObject(h.get(), 0) != WAIT_TIMEOUT) return false;
  return !GetProcessTimes(h.get(), &started, &ended, &kernel, &user) ||
         CompareFileTime(&started, &written) <= 0;
}
}  // namespace

TempFile ReserveBeside(const std::string& name, UniqueKernelHandle* opened) try {
  static std::atomic<unsigned> next{0};
  host::FileNameParts parts = host::FnSplit(name);
  const std::string directory = parts.drive + parts.dir;
  // A name left by an ended process of the same id is passed over.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string reserved = directory + BesideName(GetCurrentProcessId(), ++next);
    // Windows makes no file of a name past its limit (Wine would): none is reserved then.
    if (!NameTooLong(reserved).empty()) return {};
    UniqueKernelHandle file =
        CreateNew(reserved, opened ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE);
    if (file) {
      TempFile part(reserved);
      if (opened) *opened = std::move(file);
      return part;
    }
    if (!NameTaken()) return {};
  }
  return {};
} catch (...) {
  return {};
}

int RemoveStaleBeside(const std::string& folder) try {
  std::string directory = folder;
  if (!directory.empty() && directory.back() != '\\' && directory.back() != '/' &&
      directory.back() != ':')
    directory += '\\';
  WIN32_FIND_DATAA found;
  UniqueFind search = OwnedSearch(FindFirstFileA((directory + TempPrefix + "*.tmp").c_str(), &found));
  if (!search) return 0;
  int removed = 0;
  do {
    DWORD writer = BesideWriter(found.cFileName);
    if (writer == 0 || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        WriterRuns(writer, found.ftLastWriteTime))
      continue;
    // A file its writer still holds open is not removed: the system refuses.
    if (DeleteFileA((directory + found.cFileName).c_str())) ++removed;
  } while (FindNextFileA(search.get(), &found));
  return removed;
} catch (...) {
  return 0;
}

namespace {
// The attributes a replaced file gives the file that takes its name. MoveFileEx keeps none of
// them: the new file has those it was made with. ReplaceFile keeps them on Windows, but not in
// this Wine (measured: a hidden file it replaces is no longer hidden), and after a failure
// ERROR_UNABLE_TO_MOVE_REPLACEMENT without a backup it leaves no file under the name at all, so
// the move stays MoveFileEx and the attributes are put back after it. Compression and
// encryption cannot be set this way; read-only files are not replaced.
constexpr DWORD KeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                 FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                                 FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;

// On Windows, virus scanners and indexers open a fresh file for a moment, and a replace fails
// meanwhile with a sharing or access error: the move is tried again after these pauses,
// doubling from 10 ms, about one second in all.
constexpr DWORD RetryPausesMs[] = {10, 20, 40, 80, 160, 320, 370};

bool MayPass(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_LOCK_VIOLATION;
}
}  // namespace

bool TempFile::MoveOver(const std::string& name) {
  if (name_.empty()) return false;
  const DWORD old = GetFileAttributesA(name.c_str());
  // Windows' MoveFileEx refuses to replace a read-only file or a folder with
  // ERROR_ACCESS_DENIED; this Wine replaces a read-only file (and drops the attribute), so the
  // rule is kept here. Neither refusal passes with time: no retry.
  if (old != INVALID_FILE_ATTRIBUTES &&
      (old & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  for (std::size_t attempt = 0;; ++attempt) {
    if (MoveFileExA(name_.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING)) break;
    if (attempt == std::size(RetryPausesMs) || !MayPass(GetLastError())) return false;
    Sleep(RetryPausesMs[attempt]);
  }
  // Archive as well: the file has changed since any backup.
  if (old != INVALID_FILE_ATTRIBUTES && (old & KeptAttributes & ~FILE_ATTRIBUTE_ARCHIVE))
    SetFileAttributesA(name.c_str(), (old & KeptAttributes) | FILE_ATTRIBUTE_ARCHIVE);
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
    if (!TempRoom(TEMPDIRECTORY(), typed)) return {};
    if (CreateNew(typed)) {
      file.typed_ = TempFile(typed);
      return file;
    }
    if (!NameTaken()) return {};
  }
  return {};
}

}  // namespace orvix
