// LOADIMAGE: a picture file or web picture into an image control of a window or a report. The
// control only ever receives BMP bytes, made by the object's own CONVERTIMAGE.
#include <windows.h>

#include <memory>
#include <new>

#include "core/failure.h"
#include "base/handles.h"
#include "core/orvix.h"
#include "core/window_area.h"
#include "core/temp_files.h"
#include "sources/web_download.h"

using namespace orvix;

namespace {

// Each form has its own file object; the host gives every thread its own instance.
host::DosFile windowINFILE(4096);
host::DosFile reportINFILE(4096);

// The host's codes for a file that does not exist and for other failures.
constexpr LONG FileNotFound = 2;
constexpr LONG OtherFileError = 90;

bool Contains(host::Str name, const char* what) {
  return host::Upper(name).find(what) != std::string::npos;
}

LONG LastFileError() {
  LONG code = host::ErrorCodeFor(GetLastError());
  return code ? code : OtherFileError;
}

// Reads exactly size bytes of the file into block.
LONG ReadBack(const std::string& name, char* block, LONG size) {
  UniqueLfile file(_lopen(name.c_str(), OF_READWRITE));
  if (!file) return LastFileError();
  if (_hread(file.get(), block, size) != size) return LastFileError();
  return 0;
}

template <class Target>
LONG Load(ORVIX& self, Target* target, host::Str name, SHORT control, bool web,
          host::DosFile& INFILE) {
  Download download;
  if (web && DOWNLOADTOTEMP(name, INFILE, download, self.ENGINELOADED != 0) != 0) return 0;
  if (!self.ENGINELOADED) {
    download.Keep();
    return 0;
  }

  TempFile bmp(ReserveDatedTempName());
  if (bmp.empty()) return FileNotFound;
  // A download is read from its own copy, which takes the address's name only afterwards:
  // another thread's download of the same address may replace that name at any moment.
  self.CONVERTIMAGE(web ? host::Str(download.file.name()) : name, bmp.name());
  if (!download.Keep()) return LastFileError();

  INFILE.SetName(bmp.name());
  INFILE.OPEN(host::access::ReadOnlyDenyNone);
  if (LONG code = host::ErrorCode()) return code;
  LONG size = INFILE.BYTES();
  LONG code = host::ErrorCode();
  INFILE.CLOSE();
  if (code) return code;
  // The dated name is reserved as an empty file: still empty means no BMP was made.
  if (size <= 0) return FileNotFound;

  std::unique_ptr<char[]> block(new (std::nothrow) char[size]);
  if (!block) return OutOfMemory;
  if (LONG failed = ReadBack(bmp.name(), block.get(), size)) return failed;
  host::PropSet(target, control, host::prop::PictureBytes, host::Str(block.get(), size));
  if (LONG refused = host::ErrorCode()) return refused;
  INFILE.REMOVE();
  bmp.release();
  return 1;
}

}  // namespace

LONG ORVIX::LOADIMAGE(host::Window* window, host::Str name, SHORT control) try {
  if (!ControlExists(window, control)) return 0;  // nothing to give the picture to
  bool web = Contains(name, "HTTP:") || Contains(name, "HTTPS:");
  return Load(*this, window, name, control, web, windowINFILE);
} catch (...) {
  return Failed(OutOfMemory);
}

LONG ORVIX::LOADIMAGE(host::Report* report, host::Str name, SHORT control) try {
  return Load(*this, report, name, control, Contains(name, "HTTP:"), reportINFILE);
} catch (...) {
  return Failed(OutOfMemory);
}
