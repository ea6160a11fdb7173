// The WINDOW argument of the presentation operations: the control is read from it, and the box
// and the drawing go into it, whatever window is the current target and in whatever units the
// two windows are; a control that the window does not have is a failure that changes nothing.
#include "display_helpers.h"

using namespace display_testing;
using testing_support::Encode;
using testing_support::ScratchDir;

namespace {

constexpr uint32_t Blue = 0x0000FF;

// A window with control 2 and, as the current target, a smaller one with a control 2 elsewhere,
// each in the units a row asks for.
struct TwoWindows {
  TestWindow named{400, 300};
  TestWindow target{240, 160};
  TwoWindows(LONG namedPixels, LONG targetPixels) {
    named.AddControl(2, 30, 40, 200, 100);
    target.AddControl(2, 10, 10, 60, 40);
    host::SetTarget(target.get());
    host::PropSet(named.get(), 0, host::prop::Pixels, namedPixels);
    host::PropSet(target.get(), 0, host::prop::Pixels, targetPixels);
  }
};

struct Units {
  LONG named, target;
} const units[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};

std::string BluePicture(const ScratchDir& dir) {
  Pixels blue = Blocks(10, 10, 1, 1);
  for (uint32_t& p : blue.argb) p = 0xFF000000u | Blue;
  std::string file = dir / "blue.png";
  EXPECT_TRUE(Encode(blue, file));
  return file;
}

TEST(WindowArgument, BoxesLieInTheWindowNamedAtItsControlsPlaceInPixels) {
  ScratchDir dir;
  std::string file = BluePicture(dir);
  struct Row {
    const char* name;
    SHORT control;
    LONG whole;
    RECT box;
  } rows[] = {{"control", 2, 0, {30, 40, 230, 140}}, {"whole window", 2, 1, {0, 0, 400, 300}}};
  for (const Row& row : rows)
    for (bool display : {true, false})
      for (const Units& u : units) {
        SCOPED_TRACE(testing::Message() << row.name << (display ? ", DISPLAYIMAGE" : ", box")
                                        << ", units " << u.named << u.target);
        TwoWindows w(u.named, u.target);
        Orvix o;
        LONG result = display ? o->DISPLAYIMAGE(w.named.get(), file, row.control, row.whole, 0)
                              : o->CREATEPICTUREBOX(w.named.get(), row.control, row.whole);
        ASSERT_NE(result, 0);
        std::vector<HWND> boxes = Boxes(w.named.client());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(Boxes(w.target.client()).empty());
        RECT r = RectInParent(boxes[0]);
        EXPECT_EQ(r.left, row.box.left);
        EXPECT_EQ(r.top, row.box.top);
        EXPECT_EQ(r.right, row.box.right);
        EXPECT_EQ(r.bottom, row.box.bottom);
        if (display) {
          Pixels shown = BoxBitmap(boxes[0]);
          EXPECT_EQ(shown.width, row.box.right - row.box.left);
          EXPECT_EQ(shown.height, row.box.bottom - row.box.top);
        }
        LONG control = host::HandleNumber(w.named.control(2));
        EXPECT_EQ(host::PropNumber(w.named.get(), 2, host::prop::Handle),
                  row.whole ? control : o->HPICTUREBOX);
        EXPECT_EQ(host::PropNumber(w.target.get(), 2, host::prop::Handle),
                  host::HandleNumber(w.target.control(2)));
        EXPECT_EQ(host::PropNumber(w.named.get(), 0, host::prop::Pixels), 0);
        EXPECT_EQ(host::PropNumber(w.target.get(), 0, host::prop::Pixels), u.target);
      }
}

TEST(WindowArgument, DrawingCoversTheControlOfTheWindowNamedAfterItsRedraw) {
  ScratchDir dir;
  std::string file = BluePicture(dir);
  std::string clear = dir / "clear.png";
  ASSERT_TRUE(Encode(Blocks(10, 10, 1, 1, 0), clear));  // transparent throughout
  // Away from the edges, where the engine blends the scaled picture with what lies outside.
  const POINT points[] = {{25, 15}, {100, 50}, {175, 85}};
  for (LONG whole : {0L, 1L})
    for (const Units& u : units) {
      SCOPED_TRACE(testing::Message() << "whole " << whole << ", units " << u.named << u.target);
      TwoWindows w(u.named, u.target);
      host::Pump();
      Orvix o;
      ASSERT_EQ(o->DRAWIMAGE(w.named.get(), file, 2, whole, 0, 0), 1);
      Pixels shown = Capture(w.named.control(2), 200, 100);
      ASSERT_FALSE(shown.empty());
      for (POINT p : points)
        EXPECT_TRUE(Near(shown.at(p.x, p.y), Blue))
            << p.x << "," << p.y << ": " << std::hex << shown.at(p.x, p.y);
      Pixels other = Capture(w.target.control(2), 60, 40);
      ASSERT_FALSE(other.empty());
      EXPECT_TRUE(Near(other.at(30, 20), SystemRgb(COLOR_BTNFACE)));
      EXPECT_EQ(host::PropNumber(w.named.get(), 0, host::prop::Pixels), 0);
      EXPECT_EQ(host::PropNumber(w.target.get(), 0, host::prop::Pixels), u.target);

      // The window named is redrawn before the picture goes on: a transparent one leaves the
      // control as it paints itself.
      ASSERT_EQ(o->DRAWIMAGE(w.named.get(), clear, 2, whole, 0, 0), 1);
      shown = Capture(w.named.control(2), 200, 100);
      ASSERT_FALSE(shown.empty());
      for (POINT p : points)
        EXPECT_TRUE(Near(shown.at(p.x, p.y), SystemRgb(COLOR_BTNFACE)))
            << p.x << "," << p.y << ": " << std::hex << shown.at(p.x, p.y);
    }
}

// Each operation on control 99 of a window with control 2, with a picture on the clipboard and
// a good picture file: only the missing control stands in the way.
struct Missing {
  const char* name;
  LONG (*run)(ORVIX& o, host::Window* w, const std::string& file);
};
const Missing missing[] = {
    {"DISPLAYIMAGE", [](ORVIX& o, host::Window* w, const std::string& f) {
       return o.DISPLAYIMAGE(w, f, 99, 0, 0); }},
    {"DRAWIMAGE", [](ORVIX& o, host::Window* w, const std::string& f) {
       return o.DRAWIMAGE(w, f, 99, 0, 0, 0); }},
    {"DRAWIMAGE whole window", [](ORVIX& o, host::Window* w, const std::string& f) {
       return o.DRAWIMAGE(w, f, 99, 1, 0, 45); }},
    {"CREATEPICTUREBOX", [](ORVIX& o, host::Window* w, const std::string&) {
       return o.CREATEPICTUREBOX(w, 99, 0); }},
    {"LOADIMAGEFROMCLIPBOARD", [](ORVIX& o, host::Window* w, const std::string&) {
       return o.LOADIMAGEFROMCLIPBOARD(w, 99); }},
    {"LOADIMAGE", [](ORVIX& o, host::Window* w, const std::string& f) {
       return o.LOADIMAGE(w, f, 99); }},
};

TEST(WindowArgument, AControlTheWindowDoesNotHaveFailsAndChangesNothing) {
  ScratchDir dir;
  std::string file = BluePicture(dir);
  Orvix o;
  ASSERT_EQ(o->COPYTOCLIPBOARD(file), 1);
  for (const Missing& row : missing) {
    SCOPED_TRACE(row.name);
    TestWindow window(300, 200);
    window.AddControl(2, 10, 20, 100, 50);
    ASSERT_EQ(o->LOADIMAGE(window.get(), file, 2), 1);
    const std::string picture = host::ControlPicture(window.get(), 2);
    host::Pump();
    ValidateRect(window.client(), nullptr);
    Pixels before = Capture(window.client(), 300, 200);
    o->HPICTUREBOX = 0;
    host::PropSet(window.get(), 0, host::prop::Pixels, 1L);

    EXPECT_EQ(row.run(*o.o, window.get(), file), 0);
    EXPECT_TRUE(Boxes(window.client()).empty());
    EXPECT_EQ(o->HPICTUREBOX, 0);
    RECT update{};
    EXPECT_FALSE(GetUpdateRect(window.client(), &update, FALSE));
    Pixels after = Capture(window.client(), 300, 200);
    EXPECT_TRUE(after.argb == before.argb) << "something was drawn";
    EXPECT_TRUE(host::ControlPicture(window.get(), 2) == picture);
    EXPECT_EQ(host::PropNumber(window.get(), 0, host::prop::Pixels), 1);
  }
}

}  // namespace
