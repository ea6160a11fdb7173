// Stretched pictures keep their own colour up to their last row and column, in a picture box,
// as a window's background and drawn straight onto a control.
#include <functional>

#include "display_helpers.h"

using namespace display_testing;
using testing_support::Encode;
using testing_support::ScratchDir;

namespace {

// One way of showing a picture stretched to width x height, and what it then shows there.
struct Way {
  const char* name;
  std::function<Pixels(const std::string& file, int width, int height)> show;
};

const Way ways[] = {
    {"DISPLAYIMAGE",
     [](const std::string& file, int width, int height) {
       TestWindow window(width + 40, height + 40);
       window.AddControl(2, 10, 20, width, height);
       Orvix o;
       if (o->DISPLAYIMAGE(window.get(), file, 2, 0, 0) != 1) return Pixels{};
       return BoxBitmap(reinterpret_cast<HWND>(o->HPICTUREBOX));
     }},
    {"DISPLAYIMAGEASBACKGROUND",
     [](const std::string& file, int width, int height) {
       TestWindow window(width, height);
       Orvix o;
       if (o->DISPLAYIMAGEASBACKGROUND(window.get(), file, 0) != 1) return Pixels{};
       return BoxBitmap(reinterpret_cast<HWND>(o->HPICTUREBOX));
     }},
    {"DRAWIMAGE", [](const std::string& file, int width, int height) {
       TestWindow window(width + 40, height + 40);
       window.AddControl(4, 10, 20, width, height);
       Orvix o;
       if (o->DRAWIMAGE(window.get(), file, 4, 0, 0, 0) != 1) return Pixels{};
       return Capture(window.control(4), width, height);
     }}};

// How many pixels of the shown picture differ from what `want` says for them (0: a pixel not
// checked); the first few are reported.
int Wrong(const Pixels& shown, const std::function<uint32_t(int x, int y)>& want) {
  int wrong = 0;
  for (int y = 0; y < shown.height; ++y)
    for (int x = 0; x < shown.width; ++x) {
      uint32_t w = want(x, y);
      if (w != 0 && shown.at(x, y) != w && ++wrong <= 3)
        ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << shown.at(x, y)
                      << " want " << w;
    }
  return wrong;
}

TEST(StretchedEdges, OneColourFillsTheWholeAreaAtEveryScale) {
  constexpr uint32_t colour = 0x2E86C1;
  ScratchDir dir;
  std::string file = dir / "one.png";
  ASSERT_TRUE(Encode(Pixels{6, 4, std::vector<uint32_t>(24, 0xFF000000u | colour)}, file));
  for (const Way& way : ways)
    for (double scale : {2.0, 4.0, 7.5}) {
      SCOPED_TRACE(testing::Message() << way.name << " by " << scale);
      const int width = static_cast<int>(6 * scale), height = static_cast<int>(4 * scale);
      Pixels shown = way.show(file, width, height);
      ASSERT_EQ(shown.width, width);
      ASSERT_EQ(shown.height, height);
      EXPECT_EQ(Wrong(shown, [&](int, int) { return colour; }), 0);
    }
}

TEST(StretchedEdges, TwoColoursKeepTheirHalves) {
  constexpr uint32_t first = 0xC0392B, second = 0x1ABC9C;
  const struct {
    const char* name;
    bool across;  // halves side by side, else one above the other
  } splits[] = {{"left and right", true}, {"top and bottom", false}};
  ScratchDir dir;
  for (const auto& split : splits) {
    // 8 x 6, stretched by 4: the halves meet 16 or 12 pixels in, blended within a source
    // pixel of that line.
    Pixels picture{8, 6, {}};
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x)
        picture.argb.push_back(0xFF000000u | ((split.across ? x < 4 : y < 3) ? first : second));
    std::string file = dir / "halves.png";
    ASSERT_TRUE(Encode(picture, file));
    for (const Way& way : ways) {
      SCOPED_TRACE(testing::Message() << split.name << ", " << way.name);
      Pixels shown = way.show(file, 32, 24);
      ASSERT_EQ(shown.width, 32);
      EXPECT_EQ(Wrong(shown, [&](int x, int y) -> uint32_t {
                  int at = split.across ? x : y, middle = split.across ? 16 : 12;
                  if (std::abs(at - middle) <= 4) return 0;  // blended: not checked
                  return at < middle ? first : second;
                }),
                0);
    }
  }
}

}  // namespace
