// The BMP writer on its own: layout, sizes and a round trip through the engine, no screen.
#include "capture/bmp_writer.h"

#include <vector>

#include "bmp_reader.h"
#include "support.h"

using namespace orvix;
using capture_testing::BmpFile;
using testing_support::Pixels;

namespace {

TEST(BmpWriter, PixelDataSizePadsRowsToWords) {
  const struct {
    long width, height;
    unsigned bits;
    std::uint32_t size;
  } cases[] = {
      {301, 1, 24, 904},   {301, 7, 24, 904 * 7}, {301, 2, 32, 2408}, {301, 1, 16, 604},
      {301, 3, 8, 912},    {304, 1, 8, 304},      {1, 1, 1, 4},       {33, 1, 1, 8},
      {0, 5, 32, 0},       {5, 0, 32, 0},         {-4, 5, 32, 0},     {5, -4, 32, 0},
      {5, 5, 0, 0},        {65536, 32768, 32, 0},  // 8 GB does not fit
  };
  for (const auto& c : cases)
    EXPECT_EQ(BmpPixelDataSize(c.width, c.height, c.bits), c.size)
        << c.width << "x" << c.height << "x" << c.bits;
}

// A description (BITMAPINFOHEADER and colour area) of a bottom-up bitmap.
std::vector<unsigned char> Description(long width, long height, unsigned bits) {
  std::vector<unsigned char> d(BmpDescriptionSize, 0);
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bits);
  std::memcpy(d.data(), &h, sizeof h);
  return d;
}

std::span<const unsigned char, BmpDescriptionSize> Span(const std::vector<unsigned char>& d) {
  return std::span<const unsigned char, BmpDescriptionSize>(d.data(), BmpDescriptionSize);
}

// The letter F as 24-bit rows, bottom row first, with the padding bytes marked.
std::vector<unsigned char> Rows24(const Pixels& p) {
  size_t row = (p.width * 24 + 31) / 32 * 4;
  std::vector<unsigned char> rows(row * p.height, 0xEE);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      uint32_t c = p.at(x, y);
      unsigned char* at = &rows[row * (p.height - 1 - y) + 3 * x];
      at[0] = c & 0xFF, at[1] = (c >> 8) & 0xFF, at[2] = (c >> 16) & 0xFF;
    }
  return rows;
}

TEST(BmpWriter, FixedLayoutDecodesWithTheEngine) {
  Pixels f = testing_support::LetterF();
  std::vector<unsigned char> description = Description(f.width, f.height, 24);
  description[54] = 0x5A;  // the colour area goes out whole, whatever it holds
  std::vector<unsigned char> rows = Rows24(f);
  std::optional<Bmp> bmp = MakeBmp(Span(description), rows);
  ASSERT_TRUE(bmp);
  BmpFile file(BmpFileBytes(*bmp));

  EXPECT_EQ(file.bytes.substr(0, 2), "BM");
  EXPECT_EQ(file.fileSize(), 1078u + 24 * 9);
  EXPECT_EQ(file.bytes.size(), file.fileSize());
  EXPECT_EQ(file.reserved(), 0u);
  EXPECT_EQ(file.offBits(), 1078u);
  EXPECT_EQ(file.bytes.substr(14, BmpDescriptionSize),
            std::string(description.begin(), description.end()));
  EXPECT_EQ(file.bytes.substr(1078), std::string(rows.begin(), rows.end()));

  Pixels back = testing_support::DecodeBytes(file.bytes);
  ASSERT_EQ(back.width, f.width);
  ASSERT_EQ(back.height, f.height);
  EXPECT_EQ(back.argb, f.argb);
}

TEST(BmpWriter, EightBitsTakeTheirColourTable) {
  // 3 x 2, indices 0..5, each its own colour: the table sits right after the header.
  std::vector<unsigned char> description = Description(3, 2, 8);
  const uint32_t colours[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFFFFFF};
  for (int i = 0; i < 6; ++i) std::memcpy(&description[40 + 4 * i], &colours[i], 4);
  std::vector<unsigned char> rows = {3, 4, 5, 0, 0, 1, 2, 0};  // bottom row first
  std::optional<Bmp> bmp = MakeBmp(Span(description), rows);
  ASSERT_TRUE(bmp);
  std::string bytes = BmpFileBytes(*bmp);
  BmpFile file(bytes);
  Pixels back = testing_support::DecodeBytes(bytes);
  ASSERT_EQ(back.width, 3);
  ASSERT_EQ(back.height, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(back.at(x, y), 0xFF000000 | colours[3 * y + x]) << x << "," << y;
      EXPECT_EQ(file.rgb(x, y), colours[3 * y + x]) << x << "," << y;
    }
}

TEST(BmpWriter, RefusesPixelsThatDoNotMatchTheDescription) {
  std::vector<unsigned char> rows(904 * 2);
  const struct {
    const char* what;
    std::vector<unsigned char> description;
    size_t pixels;
  } cases[] = {
      {"one row short", Description(301, 3, 24), rows.size()},
      {"one byte short", Description(301, 2, 24), rows.size() - 1},
      {"no padding", Description(301, 2, 24), 903 * 2},
      {"no width", Description(0, 2, 24), 0},
      {"negative height", Description(301, -2, 24), rows.size()},
  };
  for (const auto& c : cases)
    EXPECT_FALSE(MakeBmp(Span(c.description), {rows.data(), c.pixels})) << c.what;
}

TEST(BmpWriter, FileHoldsExactlyTheBytes) {
  testing_support::ScratchDir dir;
  Pixels f = testing_support::LetterF();
  std::vector<unsigned char> description = Description(f.width, f.height, 24);
  std::vector<unsigned char> rows = Rows24(f);
  std::optional<Bmp> bmp = MakeBmp(Span(description), rows);
  ASSERT_TRUE(bmp);
  // A longer file of the same name is replaced, not overwritten in place.
  ASSERT_TRUE(testing_support::WriteFile(dir / "f.bmp", std::string(5000, 'x')));
  EXPECT_TRUE(WriteBmpFile(dir / "f.bmp", *bmp));
  EXPECT_EQ(testing_support::ReadFile(dir / "f.bmp"), BmpFileBytes(*bmp));
  EXPECT_FALSE(WriteBmpFile(dir / "missing\\f.bmp", *bmp));
  EXPECT_FALSE(testing_support::FileExists(dir / "missing\\f.bmp"));
}

}  // namespace
