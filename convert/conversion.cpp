#include "convert/conversion.h"

#include "base/handles.h"
#include "convert/staging.h"
#include "core/format_table.h"
#include "core/read_picture.h"
#include "core/save_picture.h"
#include "core/path_limit.h"

namespace orvix {

namespace {

// Whether two names reach one file: by the file's identity, so other spellings of a name,
// relative names and hard links all count. Names of one file show one size, times and
// attributes, read without opening anything: names that differ there (a new destination above
// all) need no identity, which costs a volume query as long as six opens under Wine. A link's
// own entry says nothing of its target's, and a name that cannot be looked up is opened.
bool SameFile(const std::string& a, const std::string& b) {
  WIN32_FILE_ATTRIBUTE_DATA p{}, q{};
  if (!GetFileAttributesExA(a.c_str(), GetFileExInfoStandard, &p)) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND)
      return false;
  } else if (GetFileAttributesExA(b.c_str(), GetFileExInfoStandard, &q) &&
             !((p.dwFileAttributes | q.dwFileAttributes) & FILE_ATTRIBUTE_REPARSE_POINT) &&
             (p.dwFileAttributes != q.dwFileAttributes || p.nFileSizeLow != q.nFileSizeLow ||
              p.nFileSizeHigh != q.nFileSizeHigh ||
              CompareFileTime(&p.ftLastWriteTime, &q.ftLastWriteTime) != 0 ||
              CompareFileTime(&p.ftCreationTime, &q.ftCreationTime) != 0)) {
    return false;
  }
  auto identity = [](const std::string& name, BY_HANDLE_FILE_INFORMATION* info) {
    UniqueKernelHandle file = OwnedFile(
        CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file && GetFileInformationByHandle(file.get(), info);
  };
  BY_HANDLE_FILE_INFORMATION x, y;
  return identity(a, &x) && identity(b, &y) &&
         x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
         x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
}

}  // namespace

Conversion::Conversion(ORVIX& self, host::Str source, host::Str destination)
    : output_(host::Clip(destination)) {
  if (host::SHORT control = ControlNumberOf(source)) {
    staged_ = StageControlPicture(control);
    input_ = staged_.name();
  } else {
    input_ = host::Clip(source);
  }
  mime_ = LookUpFormat(destination);
  if (mime_.empty()) return;
  // A name that Windows would refuse is refused before anything is read.
  if (!NameFits(output_)) return;
  // The engine would be asked to replace the file it is still reading from. The destination
  // is looked up first: a new one ends the check without opening the source.
  if (SameFile(output_, input_)) return;
  self.GETENCODERCLSID(host::Str(mime_), &clsid_);
  if (input_.empty()) return;
  image_ = ReadPicture(input_);
}

LONG Conversion::Save(Gdiplus::GpImage* picture, ULONG quality) const {
  return SavePicture(picture, output_, mime_, clsid_, quality);
}

}  // namespace orvix
