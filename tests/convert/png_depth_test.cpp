// What a saved file holds besides its pixels: the depth of a PNG by what its picture holds, and
// the same bytes for the same picture every time.
#include "capi/orvix_c.h"
#include "convert_fixture.h"

using namespace convert_testing;

namespace {

using SavedBytes = ConvertTest;

// The PNG header's bit depth and colour type (2 RGB, 3 palette, 6 RGBA).
struct PngDepth {
  int bits, type;
  bool operator==(const PngDepth&) const = default;
};
PngDepth DepthOf(const std::string& png) {
  if (png.size() < 26) return {};
  return {static_cast<unsigned char>(png[24]), static_cast<unsigned char>(png[25])};
}

TEST_F(SavedBytes, PngsOfOpaquePicturesAreColourOrGrayAndKeepTheirPixels) {
  Pixels translucent = Pattern(64, 48);
  for (size_t i = 0; i < translucent.argb.size(); i += 3) translucent.argb[i] &= 0x80FFFFFF;
  Pixels grayShades = Pattern(64, 48);
  for (uint32_t& p : grayShades.argb) p = 0xFF000000 | (p & 0xFF) * 0x010101;
  const struct {
    const char* label;
    Pixels source;  // written as a 32-bit RGBA PNG, as the engine writes one with alpha
    long width, height, flags;
    PngDepth depth;
  } cases[] = {
      {"converted", Pattern(64, 48), 0, 0, 0, {8, 2}},
      {"resized", Pattern(64, 48), 40, 30, 0, {8, 2}},
      {"gray", Pattern(64, 48), 0, 0, ORVIX_GRAY, {8, 3}},
      {"resized gray", Pattern(64, 48), 40, 30, ORVIX_GRAY, {8, 3}},
      {"gray shades converted", grayShades, 0, 0, 0, {8, 3}},
      {"with transparency", translucent, 0, 0, 0, {8, 6}},
      {"gray with transparency", translucent, 0, 0, ORVIX_GRAY, {8, 6}},
  };
  const std::string in = scratch_ / "in.png", tif = scratch_ / "out.tif",
                    out = scratch_ / "out.png";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(Encode(c.source, in));
    // The same conversion to TIFF, whose save is unchanged: the pixels a 32-bit PNG held.
    ASSERT_EQ(orvix_convert_ex(o_, in.c_str(), tif.c_str(), 0, c.width,
                               c.height, c.flags, nullptr),
              1);
    ASSERT_EQ(orvix_convert_ex(o_, in.c_str(), out.c_str(), 0, c.width,
                               c.height, c.flags, nullptr),
              1);
    const std::string png = ReadFile(out);
    EXPECT_EQ(DepthOf(png), c.depth);
    const Pixels expected = Decode(tif), got = Decode(out);
    ASSERT_EQ(got.width, expected.width);
    ASSERT_EQ(got.height, expected.height);
    EXPECT_EQ(got.argb, expected.argb);
    if (c.depth.type != 6) {
      ASSERT_TRUE(Encode(expected, scratch_ / "rgba.png"));
      EXPECT_LT(png.size(), ReadFile(scratch_ / "rgba.png").size());
    }
  }
  EXPECT_EQ(Messages(), std::vector<ShownMessage>{});
}

TEST_F(SavedBytes, OneAndFourBitPicturesGiveTheSameBytesWhateverEndsTheirRows) {
  const char* sources[] = {"one_bit", "four_bit"};
  const char* endings[] = {".png", ".bmp", ".tif"};
  for (const char* source : sources)
    for (const char* ending : endings) {
      SCOPED_TRACE(std::string(source) + ending);
      // The twin's rows end in set bits where the other's end in clear ones: no pixel differs.
      const std::string clear = testing_support::FixturePath(std::string(source) + ".png");
      const std::string padded =
          testing_support::FixturePath(std::string(source) + "_padded.png");
      ASSERT_EQ(Decode(clear).argb, Decode(padded).argb);
      std::string written[3];
      const std::string from[3] = {clear, padded, clear};
      for (int i = 0; i < 3; ++i) {
        const std::string out = scratch_ / ("out" + std::to_string(i) + ending);
        ASSERT_EQ(o_->CONVERTIMAGE(from[i], out), 1);
        written[i] = ReadFile(out);
        EXPECT_EQ(Decode(out).argb, Decode(clear).argb);
      }
      EXPECT_EQ(written[0], written[1]);
      EXPECT_EQ(written[0], written[2]);
    }
}

}  // namespace
