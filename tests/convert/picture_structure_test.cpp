// Pictures whose structure is impossible never reach the engine (damaged icons end the process
// inside its decoder), while every picture of a possible structure still loads: a table per
// format, the refused rows beside the edge cases that must load.
#include <cstdint>

#include "convert_fixture.h"
#include "base/handles.h"
#include "core/picture_structure.h"

using namespace convert_testing;
using testing_support::Le;

namespace {

size_t RowBytes(int width, int bits) { return (static_cast<size_t>(width) * bits + 31) / 32 * 4; }

struct Dib {
  int32_t width = 5, height = 3;  // the header's height; an icon's counts the mask too
  uint16_t bits = 24;
  uint32_t compression = 0, colours = 0;
  int rows = 3;       // pixel rows present
  int maskRows = 0;   // an icon's mask rows present
  int32_t lastRowCut = 0;  // bytes left out of the last row

  std::string Header() const {
    return Le{}.u32(40).u32(static_cast<uint32_t>(width)).u32(static_cast<uint32_t>(height))
        .u16(1).u16(bits).u32(compression).u32(0).u32(2835).u32(2835).u32(colours).u32(0).b;
  }
  std::string Table() const {
    size_t n = bits <= 8 ? (colours ? colours : 1u << bits) : 0;
    std::string t;
    for (size_t i = 0; i < n; ++i) t += Le{}.u8(200 * (i & 1)).u8(40 * i).u8(255 - 9 * i).u8(0).b;
    return t;
  }
  std::string Pixels() const {
    std::string p;
    for (int y = 0; y < rows; ++y)
      for (size_t i = 0; i < RowBytes(width, bits); ++i) p += static_cast<char>(31 * y + 7 * i + 1);
    p.resize(p.size() - static_cast<size_t>(lastRowCut));
    return p + std::string(RowBytes(width, 1) * maskRows, '\0');
  }
  std::string Bmp(int32_t offsetShift = 0) const {
    std::string info = Header() + Table();
    std::string pixels = Pixels();
    return Le{}.raw("BM").u32(static_cast<uint32_t>(14 + info.size() + pixels.size())).u32(0)
               .u32(static_cast<uint32_t>(14 + info.size() + offsetShift)).b +
           info + pixels;
  }
  std::string IconImage() const { return Header() + Table() + Pixels(); }
};

// An icon of 5 x 3 at 24 bits: rows and mask whole.
Dib IconDib() {
  Dib d;
  d.height = 6, d.maskRows = 3;
  return d;
}

struct Entry {
  std::string image;
  int64_t length = -1, offset = -1;  // -1: the image's own
};

std::string Icon(const std::vector<Entry>& entries, uint16_t count = 0) {
  Le f;
  f.u16(0).u16(1).u16(count ? count : static_cast<uint16_t>(entries.size()));
  size_t at = 6 + 16 * entries.size();
  std::string images;
  for (const Entry& e : entries) {
    f.u8(5).u8(3).u8(0).u8(0).u16(1).u16(24)
        .u32(static_cast<uint32_t>(e.length >= 0 ? e.length : e.image.size()))
        .u32(static_cast<uint32_t>(e.offset >= 0 ? e.offset : at));
    at += e.image.size();
    images += e.image;
  }
  return f.b + images;
}

std::string PngOf(const testing_support::Pixels& p, const ConvertTest&, const std::string& file) {
  EXPECT_TRUE(Encode(p, file));
  return ReadFile(file);
}

void PutBe32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

// The classic 1 x 1 GIF: a two-colour global table, one image, LZW code size 2.
std::string Gif(uint16_t imageWidth = 1, uint8_t codeSize = 2, uint8_t tableFlags = 0x80) {
  return Le{}.raw("GIF89a").u16(1).u16(1).u8(tableFlags).u8(0).u8(0)
      .raw(std::string("\0\0\0\xFF\xFF\xFF", 6))
      .u8(0x2C).u16(0).u16(0).u16(imageWidth).u16(1).u8(0)
      .u8(codeSize).u8(2).u8(0x44).u8(0x01).u8(0).u8(0x3B).b;
}

class PictureStructure : public ConvertTest {};

TEST_F(PictureStructure, ImpossibleStructuresAreRefusedAndPossibleOnesLoad) {
  const std::string png = PngOf(Pattern(7, 5), *this, scratch_.path() + "pattern.png");
  std::string pngWide = png, pngDepth = png, pngCut = png.substr(0, 20);
  PutBe32(pngWide, 16, 0);  // IHDR width
  pngDepth[24] = 3;         // a depth no colour type has
  Dib bmp;
  Dib topDown = bmp;
  topDown.height = -3;
  Dib rowsShort = bmp;
  rowsShort.rows = 2;
  Dib lastPadding = bmp;
  lastPadding.lastRowCut = 1;  // 5 x 3 bytes a row, padded to 16: the pad of the last left out
  Dib eightBit = bmp;
  eightBit.bits = 8;
  Dib zeroWidth = bmp;
  zeroWidth.width = 0;
  Dib oddBits = bmp;
  oddBits.bits = 23;
  Dib single = bmp;  // one pixel, one row
  single.width = 1, single.height = 1, single.rows = 1;
  auto noRows = [](int32_t width, int32_t height, uint16_t bits) {
    Dib d;
    d.width = width, d.height = height, d.bits = bits, d.rows = 0;
    return d;
  };
  // 1263665316 x 1824726041 at 64 bits: 2^64 + 32 bytes of rows, which wrap to the 32 bytes
  // that follow the headers.
  const std::string wrappingRows =
      noRows(1263665316, 1824726041, 64).Bmp() + std::string(32, '\x5A');
  std::string pngWidthLimit = png;
  PutBe32(pngWidthLimit, 16, 0x80000000u);
  Dib icon = IconDib();
  Dib iconOneBit = IconDib();
  iconOneBit.bits = 1;
  Dib iconNoMask = IconDib();  // the mask is left out: the decoder does without
  iconNoMask.maskRows = 0;
  Dib iconTall = IconDib();  // rows beyond the entry's bytes: the decoder writes past its buffer
  iconTall.height = 600;
  const std::string iconImage = icon.IconImage();
  const std::string iconPng = PngOf(Pattern(5, 3), *this, scratch_.path() + "icon.png");

  struct Row {
    const char* label;
    std::string bytes;
    bool possible;
  } rows[] = {
      {"bmp", bmp.Bmp(), true},
      {"bmp top-down", topDown.Bmp(), true},
      {"bmp of 8 bits", eightBit.Bmp(), true},
      {"bmp without the last row's padding", lastPadding.Bmp(), false},
      {"bmp rows beyond the file", rowsShort.Bmp(), false},
      {"bmp pixels offset beyond the file", bmp.Bmp(100000), false},
      {"bmp no width", zeroWidth.Bmp(), false},
      {"bmp 23 bits a pixel", oddBits.Bmp(), false},
      {"bmp of one pixel", single.Bmp(), true},
      {"bmp whose rows' bytes wrap at 64 bits", wrappingRows, false},
      {"bmp of the greatest width", noRows(INT32_MAX, 1, 1).Bmp() + std::string(64, '\0'), false},
      {"bmp of the greatest height at 64 bits",
       noRows(1, INT32_MAX, 64).Bmp() + std::string(64, '\0'), false},
      {"bmp of height -2^31", noRows(5, INT32_MIN, 24).Bmp() + std::string(64, '\0'), false},
      {"bmp of width -1", noRows(-1, 3, 24).Bmp() + std::string(64, '\0'), false},
      {"bmp header beyond the file", bmp.Bmp().substr(0, 30), false},
      {"png", png, true},
      {"png of no width", pngWide, false},
      {"png depth 3", pngDepth, false},
      {"png cut in its header", pngCut, false},
      {"png of width 2^31", pngWidthLimit, false},
      {"gif", Gif(), true},
      {"gif image of no width", Gif(0), false},
      {"gif code size 12", Gif(1, 12), false},
      {"gif colour table beyond the file", Gif(1, 2, 0x87), false},
      {"icon", Icon({{iconImage}}), true},
      {"icon of 1 bit", Icon({{iconOneBit.IconImage()}}), true},
      {"icon without its mask", Icon({{iconNoMask.IconImage()}}), true},
      {"icon holding a png", Icon({{iconPng}}), true},
      {"icon of two pictures", Icon({{iconImage}, {iconPng}}), true},
      {"icon entry claims more than the file", Icon({{iconImage, 100000}}), false},
      {"icon entry beyond the file", Icon({{iconImage, -1, 100000}}), false},
      {"icon entry inside the directory", Icon({{iconImage, -1, 2}}), false},
      {"icon entry at offset 2^32-1", Icon({{iconImage, -1, 0xFFFFFFFF}}), false},
      {"icon entry of 2^32-1 bytes", Icon({{iconImage, 0xFFFFFFFF}}), false},
      {"icon rows beyond the entry", Icon({{iconTall.IconImage()}}), false},
      {"icon directory beyond the file", Icon({{iconImage}}, 500), false},
      {"icon png of no width", Icon({{pngWide}}), false},
  };
  const std::string out = scratch_.path() + "out.png";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const char* ext = row.bytes.starts_with("BM")  ? ".bmp"
                      : row.bytes.starts_with("GIF") ? ".gif"
                      : row.bytes[0] == 0            ? ".ico"
                                                     : ".png";
    std::string file = scratch_.path() + "case" + ext;
    ASSERT_TRUE(WriteFile(file, row.bytes));
    EXPECT_EQ(orvix::PossibleStructure(row.bytes.data(), row.bytes.size()), row.possible);
    EXPECT_EQ(orvix::PossiblePictureFile(file), row.possible);
    EXPECT_EQ(o_->CONVERTIMAGE(file, out), row.possible ? 1 : 0);
    EXPECT_EQ(FileExists(out), row.possible);
    if (row.possible) {
      EXPECT_FALSE(Decode(out).empty());
    }
    DeleteFileA(out.c_str());
  }
  EXPECT_TRUE(Messages().empty());
}

// Entries that point away from the directory, to one picture at the file's end or to pictures
// in the reverse of the file's order: the check still reads the file about once, rather than a
// window of it for each entry.
TEST_F(PictureStructure, AnIconsEntriesCostReadsOfAboutTheFile) {
  const std::string image = IconDib().IconImage();
  const uint32_t oneCount = 65535, reverseCount = 4096;
  std::vector<Entry> toOne(oneCount, Entry{"", static_cast<int64_t>(image.size()),
                                           6 + 16 * int64_t{oneCount}});
  toOne.back() = Entry{image};
  std::vector<Entry> reversed;
  for (uint32_t i = 0; i < reverseCount; ++i)
    reversed.push_back({image, -1, 6 + 16 * int64_t{reverseCount} +
                                       int64_t{reverseCount - 1 - i} * int64_t(image.size())});
  struct Row {
    const char* label;
    std::string bytes;
  } rows[] = {{"65535 entries of one picture", Icon(toOne)},
              {"pictures in the reverse order", Icon(reversed)}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string file = scratch_.path() + "many.ico";
    ASSERT_TRUE(WriteFile(file, row.bytes));
    orvix::UniqueKernelHandle h = orvix::OwnedFile(CreateFileA(
        file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(h);
    orvix::PictureFile bytes(h.get(), row.bytes.size());
    EXPECT_TRUE(orvix::PossibleStructure(bytes));
    EXPECT_LE(bytes.bytesRead(), 2 * row.bytes.size());
  }
}

uint32_t Le32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}
std::string WithLe(std::string b, size_t at, uint32_t v, int bytes = 4) {
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
  return b;
}
// Where the first record of a kind starts: an enhanced metafile's by its type, a placeable
// one's by its function.
size_t EmfRecord(const std::string& emf, uint32_t type) {
  size_t at = 0;
  while (Le32(emf, at) != type) at += Le32(emf, at + 4);
  return at;
}
size_t WmfRecord(const std::string& wmf, uint16_t function) {
  size_t at = 22 + 18;
  while ((Le32(wmf, at + 4) & 0xFFFF) != function) at += 2 * Le32(wmf, at);
  return at;
}

// Metafiles are checked record by record, the way the engine's player reads them: a record that
// runs past the file or is shorter than its kind, points beyond the record, or an object beyond
// the header's table is impossible (the mutated metafiles that end the process in the player).
TEST_F(PictureStructure, MetafileRecordsStayInsideTheFileAndTheirObjectsInTheTable) {
  const std::string emf = testing_support::Metafile(true), wmf = testing_support::Metafile(false);
  const size_t create = EmfRecord(emf, 39), select = EmfRecord(emf, 37),
               remove = EmfRecord(emf, 40), end = EmfRecord(emf, 14);
  const size_t wmfSelect = WmfRecord(wmf, 0x12D), wmfDelete = WmfRecord(wmf, 0x1F0);
  // A polyline of three points, in place of the rectangle (of the same 24 bytes and more).
  std::string polyline = emf.substr(0, EmfRecord(emf, 43));
  for (uint32_t v : {4u, 52u, 0u, 0u, 60u, 40u, 3u, 0u, 0u, 60u, 0u, 60u, 40u})
    polyline += WithLe("    ", 0, v);
  polyline += emf.substr(EmfRecord(emf, 43) + 24);
  polyline = WithLe(polyline, 48, static_cast<uint32_t>(polyline.size()));
  struct Row {
    const char* label;
    std::string bytes;
    bool possible;
  } rows[] = {
      {"emf", emf, true},
      {"emf with a polyline", polyline, true},
      {"emf selecting a stock object", WithLe(emf, select + 8, 0x80000000), true},
      {"emf record beyond the file", WithLe(emf, create + 4, 8204), false},
      {"emf record of no length", WithLe(emf, create + 4, 0), false},
      {"emf record of 26 bytes", WithLe(emf, create + 4, 26), false},
      {"emf without its end", emf.substr(0, emf.size() - 20), false},
      {"emf record shorter than its kind", WithLe(emf, remove, 41), false},  // an arc of 12 bytes
      {"emf polyline of more points than it holds",
       WithLe(polyline, EmfRecord(polyline, 4) + 24, 4), false},
      {"emf deleting an object beyond the table", WithLe(emf, remove + 8, 0x01000001), false},
      {"emf deleting a stock object", WithLe(emf, remove + 8, 0x80000001), false},
      {"emf selecting an object beyond the table", WithLe(emf, select + 8, 0x4001), false},
      {"emf of no table of objects", WithLe(emf, 56, 0, 2), false},
      {"emf palette beyond its end record", WithLe(emf, end + 8, 0x20000), false},
      {"emf palette whose bytes wrap at 32 bits", WithLe(emf, end + 8, 0x40000000), false},
      {"emf polyline whose points' bytes wrap at 32 bits",
       WithLe(polyline, EmfRecord(polyline, 4) + 24, 0x20000000), false},
      {"emf record of 2^32-4 bytes", WithLe(emf, create + 4, 0xFFFFFFFC), false},
      {"emf deleting object 2^32-1", WithLe(emf, remove + 8, 0xFFFFFFFF), false},
      {"wmf", wmf, true},
      {"wmf record beyond the file", WithLe(wmf, 40, 0x10000), false},
      {"wmf record whose bytes wrap at 32 bits", WithLe(wmf, 40, 0x80000000), false},
      {"wmf without its end", wmf.substr(0, wmf.size() - 6), false},
      {"wmf selecting an object beyond the table", WithLe(wmf, wmfSelect + 6, 0x8001, 2), false},
      {"wmf deleting an object beyond the table", WithLe(wmf, wmfDelete + 6, 0x8000, 2), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(orvix::PossibleStructure(row.bytes.data(), row.bytes.size()), row.possible);
  }
  // What passes is still a picture the engine draws: the library displays it.
  host::Window* w = host::OpenWindow("Metafiles", 10, 10, 120, 90, host::Frame::Popup);
  host::AddImage(w, 1, 0, 0, 60, 40);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    std::string file = scratch_.path() + "drawing" + (row.label[0] == 'e' ? ".emf" : ".wmf");
    ASSERT_TRUE(WriteFile(file, row.bytes));
    if (row.possible) {
      EXPECT_EQ(o_->DISPLAYIMAGE(w, file, 1, 0, 1), 1);
    }
  }
  host::CloseWindow(w);
}

// ---- JPEG ----

std::string Be16(size_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
std::string Segment(uint8_t code, const std::string& body) {
  return std::string("\xFF") + static_cast<char>(code) + Be16(body.size() + 2) + body;
}
// Where each scan header starts: no 0xFF 0xDA lies in scan data, whose 0xFF bytes are stuffed.
std::vector<size_t> Scans(const std::string& jpeg) {
  std::vector<size_t> at;
  for (size_t p = jpeg.find("\xFF\xDA"); p != std::string::npos; p = jpeg.find("\xFF\xDA", p + 2))
    at.push_back(p);
  return at;
}
// A scan header's field: the first coefficient (0), the last (1), Ah and Al (2), after its
// components.
size_t ScanField(const std::string& jpeg, size_t scan, int field) {
  return scan + 5 + 2 * static_cast<uint8_t>(jpeg[scan + 4]) + field;
}
std::string With(std::string b, size_t at, uint8_t v) {
  b[at] = static_cast<char>(v);
  return b;
}

// Progressive files as a common encoder writes them (colour and grey, from tests/fixtures)
// and a baseline one as the engine writes it load; scans that send a band again or refine it
// out of turn, which a decoder would go through one after another, are impossible.
TEST_F(PictureStructure, JpegScansFollowTheirBandsAndRealJpegsLoad) {
  const std::string progressive = ReadFile(testing_support::FixturePath("progressive.jpg"));
  const std::string grey = ReadFile(testing_support::FixturePath("progressive_gray.jpg"));
  const std::string source = scratch_.path() + "pattern.png", written = scratch_.path() + "b.jpg";
  ASSERT_TRUE(Encode(Pattern(37, 23), source));
  ASSERT_EQ(o_->CONVERTIMAGE(source, written), 1);
  const std::string baseline = ReadFile(written);
  // The scans: 0 the DC coefficients of all three components (Al 1), 1 the AC band 1-5 of the
  // first (Al 2), ... 5 the first's band 1-63 refined from bit 2 to 1.
  const std::vector<size_t> scan = Scans(progressive);
  ASSERT_EQ(scan.size(), 10u);
  ASSERT_EQ(progressive[ScanField(progressive, scan[5], 2)], '\x21');
  // Scan 1 with its data, up to the table that the next scan uses.
  const size_t acEnd = progressive.find("\xFF\xC4", scan[1]);
  ASSERT_LT(acEnd, scan[2]);
  const std::string acScan = progressive.substr(scan[1], acEnd - scan[1]);
  auto repeated = [&](int times) {
    std::string copies;
    for (int i = 0; i < times; ++i) copies += acScan;
    return std::string(progressive).insert(acEnd, copies);
  };
  auto ahAl = [&](size_t i) { return ScanField(progressive, scan[i], 2); };
  // A thumbnail inside a segment: a walk that looked for markers inside would find a second
  // frame there.
  const std::string exif = std::string("Exif\0\0", 6) + baseline;
  const std::string withThumbnail = "\xFF\xD8" + Segment(0xE1, exif) + progressive.substr(2);
  struct Row {
    const char* label;
    std::string bytes;
    bool possible;
  } rows[] = {
      {"progressive", progressive, true},
      {"progressive grey", grey, true},
      {"baseline", baseline, true},
      {"progressive with a thumbnail in a segment", withThumbnail, true},
      {"progressive with bytes after its end", progressive + "more\xFF\xD8\xFF\xDA", true},
      {"an AC scan twice", repeated(1), false},
      {"an AC scan 5,000 times", repeated(5000), false},
      {"a band refined before it was sent", With(progressive, ahAl(1), 0x32), false},
      {"a refinement from a bit not sent last", With(progressive, ahAl(5), 0x32), false},
      {"a refinement that keeps its bit", With(progressive, ahAl(5), 0x22), false},
      {"a DC scan with AC coefficients", With(progressive, ScanField(progressive, scan[0], 1), 5),
       false},
      {"an AC scan of three components",
       With(With(progressive, ScanField(progressive, scan[0], 0), 1),
            ScanField(progressive, scan[0], 1), 5), false},
      {"a scan of a component not in the frame", With(progressive, scan[1] + 5, 9), false},
      {"cut before its first scan", progressive.substr(0, scan[0]), false},
      {"the signature alone", "\xFF\xD8\xFF\xE0", false},
  };
  const std::string out = scratch_.path() + "out.png";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string file = scratch_.path() + "case.jpg";
    ASSERT_TRUE(WriteFile(file, row.bytes));
    EXPECT_EQ(orvix::PossibleStructure(row.bytes.data(), row.bytes.size()), row.possible);
    EXPECT_EQ(orvix::PossiblePictureFile(file), row.possible);
    EXPECT_EQ(o_->CONVERTIMAGE(file, out), row.possible ? 1 : 0);
    if (row.possible) {
      EXPECT_FALSE(Decode(out).empty());
    }
    DeleteFileA(out.c_str());
  }
  EXPECT_TRUE(Messages().empty());
}

// Frames and scans at the format's limits, as marker segments alone (no decoder reads them: the
// structure is all they show). A file cut inside a scan passes: a decoder may show what arrived
// (this Wine's refuses it). The most scans a frame can hold: each of 64 coefficients of each
// of 4 components sent at a point transform of 13 and refined down to bit 0, 14 scans each.
TEST_F(PictureStructure, JpegFramesAndScanCountsAtTheFormatsLimits) {
  auto frame = [](uint8_t code, int components) {
    std::string body = std::string("\x08") + Be16(8) + Be16(8) + static_cast<char>(components);
    for (int c = 1; c <= components; ++c) body += {static_cast<char>(c), '\x11', '\0'};
    return Segment(code, body);
  };
  auto scan = [](std::initializer_list<int> components, int first, int last, int high, int low) {
    std::string body(1, static_cast<char>(components.size()));
    for (int c : components) body += {static_cast<char>(c), '\0'};
    body += {static_cast<char>(first), static_cast<char>(last),
             static_cast<char>(high << 4 | low)};
    return Segment(0xDA, body);
  };
  // A progressive frame of 5 components, its first `count` scans in the order above.
  auto scans = [&](int count, int firstLow = 13) {
    std::string b = "\xFF\xD8" + frame(0xC2, 5);
    for (int c = 1, n = 0; c <= 5; ++c)
      for (int k = 0; k < 64; ++k)
        for (int high = 0, low = firstLow; low >= 0 && n < count; high = low--, ++n)
          b += scan({c}, k, k, high, low);
    return b + "\xFF\xD9";
  };
  const std::string soi = "\xFF\xD8", eoi = "\xFF\xD9";
  const std::string oneScan = frame(0xC2, 1) + scan({1}, 0, 0, 0, 0);
  struct Row {
    const char* label;
    std::string bytes;
    bool possible;
  } rows[] = {
      {"3,584 scans", scans(3584), true},
      {"3,585 scans", scans(3585), false},
      {"a band sent at a point transform of 14", scans(20, 14), false},
      {"a second frame", soi + oneScan + oneScan + eoi, false},
      {"a second frame of a hierarchical picture",
       soi + Segment(0xDE, frame(0xC2, 1).substr(4)) + oneScan + oneScan + eoi, true},
      {"a component twice in a sequential frame",
       soi + frame(0xC0, 2) + scan({1}, 0, 63, 0, 0) + scan({1}, 0, 63, 0, 0) + eoi, false},
      {"a scan after a sequential frame is complete",
       soi + frame(0xC0, 1) + scan({1}, 0, 63, 0, 0) + scan({1}, 0, 63, 0, 0) + eoi, true},
      {"a scan without a frame", soi + scan({1}, 0, 0, 0, 0) + eoi, false},
      {"a frame of no width", soi + With(frame(0xC2, 1), 8, 0) + scan({1}, 0, 0, 0, 0) + eoi,
       false},
      {"a frame of two components of one identifier",
       soi + With(frame(0xC0, 2), 13, 1) + scan({1}, 0, 63, 0, 0) + eoi, false},
      {"a frame shorter than its components", soi + With(frame(0xC0, 2), 9, 3) + eoi, false},
      {"a frame and no scan", soi + frame(0xC2, 1) + eoi, false},
      {"cut inside its first scan", soi + oneScan + "\x12\x34", true},
      {"a segment of length 1", soi + "\xFF\xE0" + Be16(1) + oneScan + eoi, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(orvix::PossibleStructure(row.bytes.data(), row.bytes.size()), row.possible);
  }
}

// Formats without a cheap check, and bytes of no known format, are the engine's to judge.
TEST_F(PictureStructure, OtherFormatsPass) {
  for (const char* bytes : {"II*\0", "MM\0*", "no picture", ""})
    EXPECT_TRUE(orvix::PossibleStructure(bytes, std::char_traits<char>::length(bytes))) << bytes;
}

}  // namespace
