#include "core/exif_orientation.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "base/handles.h"

namespace orvix {

namespace {

using u64 = std::uint64_t;

// Metadata comes before the first scan; real files have a dozen segments there. The bound
// keeps a file of empty segments from being walked to its end.
constexpr int MostJpegSegments = 256;
constexpr unsigned OrientationTagNumber = 0x0112, ShortType = 3;

u64 Field(const unsigned char* p, int n, bool little) {
  u64 v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[little ? n - 1 - i : i];
  return v;
}

// A TIFF structure in [base, end): its header in either byte order, then the entries of its
// first directory, each inside the range. The orientation is one SHORT, kept in the entry.
int TiffOrientation(PictureBytes& bytes, u64 base, u64 end) {
  unsigned char header[8];
  if (end < base || end - base < 8 || !bytes.Read(base, header, 8)) return 0;
  const bool little = header[0] == 'I' && header[1] == 'I';
  if (!little && !(header[0] == 'M' && header[1] == 'M')) return 0;
  if (Field(header + 2, 2, little) != 42) return 0;
  const u64 room = end - base, ifd = Field(header + 4, 4, little);
  unsigned char count[2];
  if (ifd < 8 || ifd > room - 2 || !bytes.Read(base + ifd, count, 2)) return 0;
  const u64 entries = Field(count, 2, little);
  if (entries > (room - ifd - 2) / 12) return 0;
  for (u64 i = 0; i < entries; ++i) {
    unsigned char e[12];
    if (!bytes.Read(base + ifd + 2 + 12 * i, e, 12)) return 0;
    if (Field(e, 2, little) != OrientationTagNumber) continue;
    if (Field(e + 2, 2, little) != ShortType || Field(e + 4, 4, little) != 1) return 0;
    const u64 value = Field(e + 8, 2, little);
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 0;
  }
  return 0;
}

// The segments from the start of a JPEG up to its first scan; the first Exif block decides.
int JpegOrientation(PictureBytes& bytes) {
  const u64 size = bytes.size();
  u64 at = 2;
  for (int segment = 0; segment < MostJpegSegments; ++segment) {
    unsigned char m[4];
    if (!bytes.Read(at, m, 4) || m[0] != 0xFF) return 0;
    if (m[1] == 0xFF) {  // a fill byte before the marker
      ++at;
      continue;
    }
    if (m[1] == 0xDA || m[1] == 0xD9) return 0;
    const u64 length = Field(m + 2, 2, false);
    if (length < 2 || length > size - at - 2) return 0;
    unsigned char name[6];
    if (m[1] == 0xE1 && length >= 8 && bytes.Read(at + 4, name, 6) &&
        std::memcmp(name, "Exif\0\0", 6) == 0)
      return TiffOrientation(bytes, at + 10, at + 2 + length);
    at += 2 + length;
  }
  return 0;
}

}  // namespace

int ExifOrientation(PictureBytes& bytes) {
  unsigned char start[4];
  if (!bytes.Read(0, start, 4)) return 0;
  if (start[0] == 0xFF && start[1] == 0xD8) return JpegOrientation(bytes);
  return TiffOrientation(bytes, 0, bytes.size());
}

int ExifOrientation(const void* data, std::size_t size) {
  PictureMemory bytes(data, size);
  return ExifOrientation(bytes);
}

int FileOrientation(const std::string& file) try {
  UniqueKernelHandle owned = OwnedFile(CreateFileA(file.c_str(), GENERIC_READ,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size;
  if (!owned || !GetFileSizeEx(owned.get(), &size)) return 0;
  PictureFile bytes(owned.get(), static_cast<std::uint64_t>(size.QuadPart));
  return ExifOrientation(bytes);
} catch (...) {
  return 0;  // no memory for the window that reads it
}

}  // namespace orvix
