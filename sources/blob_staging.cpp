// The BLOB forms of LOADIMAGE, DISPLAYIMAGE and DRAWIMAGE: the BLOB's bytes are staged in a
// reserved file, and the file-name form of the same operation, reached through the object,
// does the picture work.
#include "sources/blob_staging.h"

#include <algorithm>

#include "core/failure.h"
#include "core/orvix.h"
#include "core/temp_files.h"

using namespace orvix;

namespace {

constexpr std::size_t Record = 32768;
host::DosFile OUTFILE(Record);

constexpr LONG BlankName = 36;

// Writes the BLOB into the named file in records of at most 32768 bytes. 0 when it finished
// (or the BLOB is empty), otherwise the host's code of the failed step, or 36 for a blank name.
LONG BLOBTOFILE(host::Blob* blob, host::Str name) {
  if (name.blank()) return BlankName;
  double reported = host::NumberOf(host::PropGet(blob, host::prop::BlobSize));
  if (reported <= 0) return 0;
  auto size = static_cast<unsigned long long>(reported);

  OUTFILE.SetName(name);
  OUTFILE.CREATE();
  if (LONG code = host::ErrorCode()) return code;
  OUTFILE.OPEN(host::access::ReadWriteDenyWrite);
  if (LONG code = host::ErrorCode()) return code;
  // The driver sizes its buffers to the BLOB: one 512-byte buffer per 512 bytes.
  OUTFILE.SEND("FILEBUFFERS=" + std::to_string((size + 256) / 512));

  LONG failed = 0;
  std::size_t record = std::min(Record, OUTFILE.BufferSize());
  for (unsigned long long position = 0; position < size;) {
    std::size_t n = static_cast<std::size_t>(std::min<unsigned long long>(record, size - position));
    char* buffer = OUTFILE.BUFFER();
    if (!buffer) {
      failed = OutOfMemory;
      break;
    }
    host::BlobSlice(blob, static_cast<host::LONG_PTR>(position),
                    static_cast<host::LONG_PTR>(position + n - 1), buffer);
    OUTFILE.ADD(n);
    if ((failed = host::ErrorCode())) break;
    position += n;
  }
  OUTFILE.CLOSE();
  return failed;
}

}  // namespace

LONG orvix::Staged(host::Blob* blob, const std::function<LONG(host::Str)>& fileForm) {
  TempFile staged(ReserveTempName());
  // Blank-padded to 256, and whole when longer: under UTF-8 a name of fewer characters can take
  // more bytes, and a cut one would name another file.
  std::string name = staged.name();
  name.resize(std::max<std::size_t>(name.size(), 256), ' ');
  if (BLOBTOFILE(blob, name) != 0) {
    staged.reset();
    name.assign(256, ' ');
  }
  return fileForm(name);
}

LONG ORVIX::LOADIMAGE(host::Window* window, host::Blob* blob, SHORT control) try {
  return Staged(blob, [&](host::Str name) { return LOADIMAGE(window, name, control); });
} catch (...) {
  return Failed(OutOfMemory);
}

LONG ORVIX::DISPLAYIMAGE(host::Window* window, host::Blob* blob, SHORT control,
                         LONG wholeWindow, LONG workspaceColour) try {
  return Staged(blob, [&](host::Str name) {
    return DISPLAYIMAGE(window, name, control, wholeWindow, workspaceColour);
  });
} catch (...) {
  return Failed();
}

LONG ORVIX::DRAWIMAGE(host::Window* window, host::Blob* blob, SHORT control, LONG wholeWindow,
                      LONG unused, LONG angle) try {
  return Staged(blob, [&](host::Str name) {
    return DRAWIMAGE(window, name, control, wholeWindow, unused, angle);
  });
} catch (...) {
  return Failed();
}
