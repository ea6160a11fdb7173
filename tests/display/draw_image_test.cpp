// DRAWIMAGE: the control's screen surface read back and compared with the picture turned.
#include <algorithm>
#include <cmath>
#include <vector>

#include "display_helpers.h"

using namespace display_testing;
using testing_support::Encode;
using testing_support::ScratchDir;

namespace {

constexpr int Cols = 4, Rows = 3;

// What the area shows at pixel (px, py) when a Cols x Rows block picture is scaled to W x H and
// turned by `angle` about the centre (W / 2, H / 2), its unturned top-left corner at
// (W div 2, H div 2) mirrored (which is what shifts odd sizes by half a pixel). False when the
// pixel lies within 4 pixels of an edge of a block or of the picture: interpolation blends
// there, and this Wine's engine draws a mirrored picture up to two pixels towards the
// bottom-right of where it belongs.
bool Expected(int W, int H, int angle, int px, int py, uint32_t background, uint32_t* want) {
  double u = px + 0.5, v = py + 0.5;
  if (angle % 360 != 0) {
    double a = angle * 3.14159265358979323846 / 180, dx = u - W / 2.0, dy = v - H / 2.0;
    u = dx * std::cos(a) + dy * std::sin(a) + W / 2;
    v = -dx * std::sin(a) + dy * std::cos(a) + H / 2;
  }
  constexpr double margin = 4;
  if (u < -margin || u > W + margin || v < -margin || v > H + margin) {
    *want = background;
    return true;
  }
  // Distance to the nearest block edge (the picture's own edges included).
  auto nearest = [](double t, int size, int blocks) {
    double d = 1e9;
    for (int k = 0; k <= blocks; ++k) d = std::min(d, std::abs(t - double(k) * size / blocks));
    return d;
  };
  if (u < 0 || u >= W || v < 0 || v >= H || nearest(u, W, Cols) < margin ||
      nearest(v, H, Rows) < margin)
    return false;
  *want = Colour(static_cast<int>(u * Cols / W), static_cast<int>(v * Rows / H)) & 0xFFFFFF;
  return true;
}

TEST(DrawImage, PaintsThePictureTurnedByTheAngle) {
  ScratchDir dir;
  std::string file = dir / "blocks.png";
  ASSERT_TRUE(Encode(Blocks(40, 30, Cols, Rows), file));
  struct Row {
    int W, H, angle, as;  // `as`: the turn that must show
  } rows[] = {{100, 60, 0, 0},   {100, 60, 90, 90},  {100, 60, 180, 180}, {100, 60, 270, 270},
              {101, 61, 45, 45}, {100, 60, 360, 0},  {100, 60, -90, 270}, {100, 60, 450, 90}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.W << "x" << row.H << " at " << row.angle);
    TestWindow window(300, 200);
    window.AddControl(4, 10, 20, row.W, row.H);
    Orvix o;
    host::PropSet(window.get(), 0, host::prop::Pixels, 1L);
    ASSERT_EQ(o->DRAWIMAGE(window.get(), file, 4, 0, 12345, row.angle), 1);
    EXPECT_EQ(host::PropNumber(window.get(), 0, host::prop::Pixels), 0);
    Pixels shown = Capture(window.control(4), row.W, row.H);
    ASSERT_FALSE(shown.empty());
    uint32_t background = SystemRgb(COLOR_BTNFACE);
    int checked = 0, wrong = 0;
    for (int y = 0; y < row.H; ++y)
      for (int x = 0; x < row.W; ++x) {
        uint32_t want;
        if (!Expected(row.W, row.H, row.as, x, y, background, &want)) continue;
        ++checked;
        if (!Near(shown.at(x, y), want) && ++wrong <= 5)
          ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << shown.at(x, y)
                        << " want " << want;
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(checked, row.W * row.H / 3);
  }
}

TEST(DrawImage, NoPictureOrNoEngineDrawsAndInvalidatesNothing) {
  ScratchDir dir;
  TestWindow window(300, 200);
  window.AddControl(4, 10, 20, 100, 50);
  host::Pump();
  ValidateRect(window.client(), nullptr);
  Orvix o;
  ORVIX unbound;
  std::string good = dir / "good.png";
  ASSERT_TRUE(Encode(Blocks(10, 10, 1, 1), good));
  EXPECT_EQ(o->DRAWIMAGE(window.get(), dir / "missing.png", 4, 0, 0, 0), 0);
  EXPECT_EQ(unbound.DRAWIMAGE(window.get(), good, 4, 0, 0, 0), 0);
  RECT update{};
  EXPECT_FALSE(GetUpdateRect(window.client(), &update, FALSE));
  Pixels shown = Capture(window.control(4), 100, 50);
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(Near(shown.at(50, 25), SystemRgb(COLOR_BTNFACE)));
}

TEST(DrawImage, OverAPictureBoxDrawsOnTheBox) {
  ScratchDir dir;
  std::string under = dir / "under.png", over = dir / "over.png";
  ASSERT_TRUE(Encode(Blocks(10, 10, 1, 1), under));  // one block: colour (0, 0)
  testing_support::Pixels blue = Blocks(10, 10, 1, 1);
  for (uint32_t& p : blue.argb) p = 0xFF0000FF;
  ASSERT_TRUE(Encode(blue, over));
  TestWindow window(300, 200);
  window.AddControl(4, 10, 20, 100, 50);
  Orvix o;
  ASSERT_EQ(o->DISPLAYIMAGE(window.get(), under, 4, 0, 0), 1);
  HWND box = reinterpret_cast<HWND>(o->HPICTUREBOX);
  ASSERT_EQ(o->DRAWIMAGE(window.get(), over, 4, 1, 0, 0), 1);
  Pixels shown = Capture(box, 100, 50);
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(Near(shown.at(50, 25), 0x0000FF));
}

// A box the application destroyed (as it should on a window that stays open) gives its control
// back: to the box under it while that is there, or else to the control's own window.
TEST(DrawImage, AControlWhoseBoxIsGoneIsDrawnAsWhatItShowsNow) {
  ScratchDir dir;
  std::string under = dir / "under.png", over = dir / "over.png";
  ASSERT_TRUE(Encode(Blocks(10, 10, 1, 1), under));
  testing_support::Pixels blue = Blocks(10, 10, 1, 1);
  for (uint32_t& p : blue.argb) p = 0xFF0000FF;
  ASSERT_TRUE(Encode(blue, over));
  constexpr int Own = -1;
  const struct {
    const char* label;
    int boxes;
    std::vector<int> destroyed;  // boxes by the order they were made, in the order destroyed
    int shows;                   // the box the control names after, or its own window
    bool hidden = false;         // the window is hidden while they go
  } rows[] = {
      {"its only box", 1, {0}, Own},
      {"its only box, on a hidden window", 1, {0}, Own, true},
      {"the newer of two", 2, {1}, 0},
      {"the older of two", 2, {0}, 1},
      {"the older of two, then the newer", 2, {0, 1}, Own},
      {"the newer of two, then the older", 2, {1, 0}, Own},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    TestWindow window(300, 200);
    window.AddControl(4, 10, 20, 100, 50);
    Orvix o;
    std::vector<HWND> boxes;
    for (int i = 0; i < row.boxes; ++i) {
      ASSERT_EQ(o->DISPLAYIMAGE(window.get(), under, 4, 0, 0), 1);
      boxes.push_back(reinterpret_cast<HWND>(o->HPICTUREBOX));
    }
    HWND frame = reinterpret_cast<HWND>(host::PropNumber(window.get(), 0, host::prop::Handle));
    if (row.hidden) ShowWindow(frame, SW_HIDE);
    for (int i : row.destroyed) ASSERT_TRUE(DestroyWindow(boxes[i]));
    if (row.hidden) ShowWindow(frame, SW_SHOW);
    host::Pump();
    HWND surface = row.shows == Own ? window.control(4) : boxes[row.shows];
    EXPECT_EQ(host::PropNumber(window.get(), 4, host::prop::Handle),
              host::HandleNumber(surface));
    ASSERT_EQ(o->DRAWIMAGE(window.get(), over, 4, 1, 0, 0), 1);
    Pixels shown = Capture(surface, 100, 50);
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(Near(shown.at(50, 25), 0x0000FF));
  }
}

}  // namespace
