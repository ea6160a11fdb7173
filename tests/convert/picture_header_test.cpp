// The info read from headers against the engine's decoded picture: for pictures of every kind
// and depth (tests/fixtures/info/make.sh) and those the engine itself writes, the headers'
// answer, where they give one, is the engine's to the last field, and they give one for each
// kind they claim to know.
#include "convert_fixture.h"
#include "base/handles.h"
#include "core/picture_header.h"
#include "core/picture_info.h"

using namespace convert_testing;

namespace {

// The facts from the headers alone (the orientation too when they settle it).
struct FromHeaders {
  std::optional<orvix::PictureFacts> facts;
  bool orientation = false;
};

FromHeaders ReadHeaders(const std::string& file) {
  orvix::UniqueKernelHandle owned = orvix::OwnedFile(
      CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  LARGE_INTEGER size;
  if (!owned || !GetFileSizeEx(owned.get(), &size)) return {};
  orvix::PictureFile bytes(owned.get(), static_cast<std::uint64_t>(size.QuadPart));
  std::string kind;
  FromHeaders got{orvix::FactsFromHeaders(bytes, kind)};
  if (got.facts) {
    std::optional<int> orientation = orvix::OrientationFromHeaders(bytes, got.facts->format);
    got.orientation = orientation.has_value();
    if (orientation) got.facts->orientation = *orientation;
  }
  return got;
}

void ExpectSame(const orvix::PictureFacts& a, const orvix::PictureFacts& b, bool orientation) {
  EXPECT_EQ(a.format, b.format);
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.pixelFormat, b.pixelFormat);
  EXPECT_EQ(a.resolutionX, b.resolutionX);
  EXPECT_EQ(a.resolutionY, b.resolutionY);
  EXPECT_EQ(a.frames, b.frames);
  if (orientation) {
    EXPECT_EQ(a.orientation, b.orientation);
  }
}

struct Row {
  const char* label;  // a file of tests/fixtures, or "engine.<ext>": the pattern the engine wrote
  bool fromHeaders;   // the headers settle all but the orientation
};

const Row rows[] = {
    {"big_256.bmp", true},         {"info/bmp1.bmp", true},       {"info/bmp4.bmp", true},
    {"info/bmp8.bmp", true},       {"info/bmp24.bmp", true},      {"info/bmp24dpi.bmp", true},
    {"info/bmp32.bmp", false},     {"engine.bmp", true},
    {"green_3x2.png", true},       {"letter_f.png", true},        {"info/png_g1.png", true},
    {"info/png_g2.png", true},     {"info/png_g4.png", true},     {"info/png_g8.png", true},
    {"info/png_g16.png", true},    {"info/png_ga8.png", true},    {"info/png_ga16.png", true},
    {"info/png_p1.png", true},     {"info/png_p2.png", true},     {"info/png_p4.png", true},
    {"info/png_p8.png", true},     {"info/png_rgb8.png", true},   {"info/png_rgb16.png", true},
    {"info/png_rgba8.png", true},  {"info/png_rgba16.png", true}, {"info/png_rgba8_clear.png", true},
    {"info/png_dpi.png", true},    {"info/png_rgb8_dpi.png", true},
    {"info/png_interlaced.png", true}, {"info/png_rgb8_interlaced.png", true},
    {"info/png_ptrns.png", true},  {"info/png_rgbtrns.png", false}, {"engine.png", true},
    {"progressive.jpg", true},     {"progressive_gray.jpg", true}, {"info/jpg_rgb.jpg", true},
    {"info/jpg_gray.jpg", true},   {"info/jpg_prog.jpg", true},   {"info/jpg_dpi.jpg", true},
    {"info/jpg_dpcm.jpg", true},   {"info/jpg_nojfif.jpg", true}, {"info/jpg_orient6.jpg", true},
    {"info/jpg_cmyk.jpg", false},  {"engine.jpg", true},
    {"info/gif_single.gif", true}, {"info/gif_trans.gif", true},  {"info/gif_anim.gif", true},
    {"info/gif_offset.gif", true}, {"engine.gif", false},
    {"info/tif_rgb.tif", false},   {"info/tif_gray.tif", false},  {"info/tif_dpi.tif", false},
    {"info/tif_rgba.tif", false},  {"info/tif_pages.tif", false}, {"engine.tif", false},
    {"info/ico_one.ico", false},   {"info/ico_multi.ico", false}, {"info/cur.cur", false},
};

class PictureHeaderTest : public ConvertTest {};

TEST_F(PictureHeaderTest, HeadersGiveTheEnginesFacts) {
  const std::string pattern = scratch_ / "pattern.png";
  ASSERT_TRUE(Encode(Pattern(37, 23), pattern));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string label = row.label;
    std::string file = testing_support::FixturePath(label);
    if (label.starts_with("engine.")) {
      file = scratch_ / label;
      ASSERT_EQ(o_->CONVERTIMAGE(pattern, file), 1);
    }
    std::optional<orvix::PictureFacts> engine = orvix::DescribeDecodedPicture(*o_, file);
    ASSERT_TRUE(engine);
    FromHeaders headers = ReadHeaders(file);
    EXPECT_EQ(headers.facts.has_value(), row.fromHeaders);
    if (headers.facts) ExpectSame(*headers.facts, *engine, headers.orientation);
    // What the info reports, whichever way it took.
    std::optional<orvix::PictureFacts> described = orvix::DescribePicture(*o_, file);
    ASSERT_TRUE(described);
    ExpectSame(*described, *engine, true);
  }
}

}  // namespace
