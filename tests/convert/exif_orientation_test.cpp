// The EXIF orientation read from a file's own bytes: a JPEG's Exif block and a TIFF's first
// directory in both byte orders, and damaged or hostile blocks (offsets and counts outside the
// block, loops, counts that overflow), which give 0 without reading outside the bytes.
#include <cstdint>

#include "convert_fixture.h"
#include "core/exif_orientation.h"

namespace {

// Fields in either byte order.
struct Out {
  bool little;
  std::string b;
  Out& u16(uint32_t v) {
    b += little ? std::string{char(v), char(v >> 8)} : std::string{char(v >> 8), char(v)};
    return *this;
  }
  Out& u32(uint32_t v) { return little ? u16(v).u16(v >> 16) : u16(v >> 16).u16(v); }
};

struct Entry {
  uint16_t tag, type;
  uint32_t count, value;  // a SHORT value sits in the first two bytes of the field
};

// A TIFF structure: its header, the first directory at `ifd` (its entry count as given, or the
// entries' own), the next directory's offset.
std::string Tiff(bool little, std::vector<Entry> entries, uint32_t ifd = 8, int count = -1,
                 uint32_t next = 0) {
  Out o{little, little ? "II" : "MM"};
  o.u16(42).u32(ifd);
  o.b.resize(ifd >= 8 && ifd < 64 ? ifd : 8, '\0');
  o.u16(count < 0 ? static_cast<uint32_t>(entries.size()) : static_cast<uint32_t>(count));
  for (const Entry& e : entries) {
    o.u16(e.tag).u16(e.type).u32(e.count);
    if (e.type == 3) o.u16(e.value).u16(0);
    else o.u32(e.value);
  }
  o.u32(next);
  return o.b;
}

std::string Segment(unsigned code, const std::string& body, int length = -1) {
  size_t n = length < 0 ? body.size() + 2 : static_cast<size_t>(length);
  return std::string{'\xFF', char(code), char(n >> 8), char(n)} + body;
}
std::string Exif(const std::string& tiff, int length = -1) {
  return Segment(0xE1, std::string("Exif\0\0", 6) + tiff, length);
}
const std::string Soi = "\xFF\xD8", Scan = Segment(0xDA, std::string(10, '\1')) + "\xFF\xD9";
const std::string Jfif = Segment(0xE0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14));

const Entry Width{0x0100, 3, 1, 7}, Six{0x0112, 3, 1, 6};

TEST(ExifOrientation, ReadFromJpegAndTiffAndRefusedWhenDamaged) {
  const struct Row {
    const char* label;
    std::string bytes;
    int orientation;
  } rows[] = {
      {"JPEG, little-endian", Soi + Exif(Tiff(true, {Width, Six})) + Scan, 6},
      {"JPEG, big-endian", Soi + Exif(Tiff(false, {{0x0112, 3, 1, 8}})) + Scan, 8},
      {"JPEG, after JFIF and fill bytes",
       Soi + Jfif + "\xFF\xFF" + Exif(Tiff(true, {Six})) + Scan, 6},
      {"TIFF, little-endian", Tiff(true, {Width, {0x0112, 3, 1, 5}}), 5},
      {"TIFF, big-endian, directory at its end", Tiff(false, {{0x0112, 3, 1, 7}}, 40), 7},
      {"TIFF, no tag", Tiff(true, {Width}), 0},
      {"JPEG, no Exif block", Soi + Jfif + Segment(0xE1, "http://ns/xap\0") + Scan, 0},
      {"JPEG, Exif after the scan", Soi + Scan.substr(0, 14) + Exif(Tiff(true, {Six})), 0},
      {"not JPEG or TIFF", "BM" + Tiff(true, {Six}), 0},
      {"empty", "", 0},
      {"value 0", Tiff(true, {{0x0112, 3, 1, 0}}), 0},
      {"value 9", Tiff(true, {{0x0112, 3, 1, 9}}), 0},
      {"a LONG, not a SHORT", Tiff(true, {{0x0112, 4, 1, 6}}), 0},
      {"two values", Tiff(true, {{0x0112, 3, 2, 6}}), 0},
      {"a count that overflows twice over", Tiff(true, {{0x0112, 3, 0x80000001u, 6}}), 0},
      {"not 42", Tiff(true, {Six}).replace(2, 1, "\x2B"), 0},
      {"directory inside the header", Tiff(true, {Six}, 2), 0},
      {"directory past the block", Soi + Exif(Tiff(true, {Six}, 0xFFFFFFF0u)) + Scan, 0},
      {"entry count past the block", Tiff(true, {Six}, 8, 0xFFFF), 0},
      // The entry lies in the file, but past the end its segment gives.
      {"entry past its segment",
       Soi + Exif(Tiff(true, {Width, Six}), 2 + 6 + 8 + 2 + 12) + Scan, 0},
      {"segment past the file", Soi + Exif(Tiff(true, {Six}), 0xFFFF), 0},
      {"segment length below 2", Soi + Segment(0xE0, "", 1) + Exif(Tiff(true, {Six})), 0},
      {"truncated in the entry", Tiff(true, {Six}).substr(0, 14), 0},
      // Only the first directory is read: a chain that loops ends there.
      {"next directory loops to itself", Tiff(true, {Width}, 8, -1, 8), 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(orvix::ExifOrientation(row.bytes.data(), row.bytes.size()), row.orientation);
  }
}

}  // namespace
