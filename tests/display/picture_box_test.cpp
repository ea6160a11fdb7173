// Picture boxes: where they lie, what they are recorded as, and what follows the window's size.
#include "display_helpers.h"

using namespace display_testing;

namespace {

// Right and bottom are edges, not sizes: a control at (10, 20) of 100 x 50 gives 10, 20, 110, 70.
bool SameRect(RECT r, LONG left, LONG top, LONG right, LONG bottom) {
  return r.left == left && r.top == top && r.right == right && r.bottom == bottom;
}

TEST(PictureBox, OverAControlIsABitmapStaticThatTheControlNowNames) {
  TestWindow window(300, 200);
  window.AddControl(3, 10, 20, 100, 50);
  ORVIX o;  // unbound: neither method needs the engine
  HWND control = window.control(3);
  // The last argument 0 asks for a box over control 3 alone; a nonzero one would cover the whole
  // window.
  LONG box = o.CREATEPICTUREBOX(window.get(), 3, 0);
  ASSERT_NE(box, 0);
  EXPECT_EQ(o.HPICTUREBOX, box);
  HWND hwnd = reinterpret_cast<HWND>(box);
  EXPECT_EQ(GetParent(hwnd), window.client());
  // The exact style is WS_CHILD | WS_VISIBLE | SS_BITMAP (0x40000000 + 0x10000000 + 0xE), so any
  // extra style bit fails here.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)), 0x5000000Eu);
  EXPECT_EQ(GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_TRANSPARENT, WS_EX_TRANSPARENT);
  EXPECT_TRUE(SameRect(RectInParent(hwnd), 10, 20, 110, 70));
  // From here on the control's handle property gives the box, so the control's own window was
  // fetched before the call.
  EXPECT_EQ(host::PropNumber(window.get(), 3, host::prop::Handle), box);
  EXPECT_NE(control, hwnd);
  EXPECT_EQ(host::PropNumber(window.get(), 0, host::prop::Pixels), 0);
}

// Control 42 does not exist, yet the call succeeds because the flag is set and the control is not
// looked up. Control 0 gives the same full 300 x 200 box without the flag.
TEST(PictureBox, WholeWindowIgnoresTheControlAndControlZeroIsTheWholeWindow) {
  struct Row {
    const char* name;
    SHORT control;
    LONG wholeWindow;
  } rows[] = {{"flag set, real control", 3, 1}, {"flag set, no such control", 42, 1},
              {"control 0, flag 0", 0, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestWindow window(300, 200);
    window.AddControl(3, 10, 20, 100, 50);
    LONG before = host::PropNumber(window.get(), 3, host::prop::Handle);
    LONG windowHandle = host::PropNumber(window.get(), 0, host::prop::Handle);
    ORVIX o;
    LONG box = o.CREATEPICTUREBOX(window.get(), row.control, row.wholeWindow);
    ASSERT_NE(box, 0);
    EXPECT_TRUE(SameRect(RectInParent(reinterpret_cast<HWND>(box)), 0, 0, 300, 200));
    // A box over the whole window takes over no handle, neither that of control 3, even when the
    // call names it, nor the window's own.
    EXPECT_EQ(host::PropNumber(window.get(), 3, host::prop::Handle), before);
    EXPECT_EQ(host::PropNumber(window.get(), 0, host::prop::Handle), windowHandle);
  }
}

TEST(PictureBox, TwoBoxesAndResizeMovesOnlyTheNewestToTheWholeWindow) {
  TestWindow window(300, 200);
  window.AddControl(3, 10, 20, 100, 50);
  ORVIX o;
  o.RESIZEIMAGE();  // no box yet: nothing to move, nothing breaks
  LONG first = o.CREATEPICTUREBOX(window.get(), 3, 0);
  LONG second = o.CREATEPICTUREBOX(window.get(), 3, 0);
  ASSERT_NE(first, 0);
  ASSERT_NE(second, first);
  EXPECT_EQ(o.HPICTUREBOX, second);
  EXPECT_EQ(Boxes(window.client()).size(), 2u);

  // Pixel units have to be on before the size is set, so that 640 and 480 are pixels and match the
  // rectangle read back below.
  host::PropSet(window.get(), 0, host::prop::Pixels, 1L);
  host::PropSet(window.get(), 0, host::prop::Width, 640L);
  host::PropSet(window.get(), 0, host::prop::Height, 480L);
  host::Pump();
  o.RESIZEIMAGE();
  EXPECT_TRUE(SameRect(RectInParent(reinterpret_cast<HWND>(second)), 0, 0, 640, 480));
  // Only the box in HPICTUREBOX moves; the older one keeps the control's rectangle.
  EXPECT_TRUE(SameRect(RectInParent(reinterpret_cast<HWND>(first)), 10, 20, 110, 70));
  EXPECT_EQ(host::PropNumber(window.get(), 0, host::prop::Pixels), 0);
}

TEST(PictureBox, ABoxThePlatformRefusesIsNotRecordedAndChangesNoControl) {
  TestWindow window(300, 200);
  window.AddControl(3, 10, 20, 100, 50);
  ORVIX o;
  // Made over the whole window, so control 3 still names its own window.
  LONG good = o.CREATEPICTUREBOX(window.get(), 3, 1);
  ASSERT_NE(good, 0);
  // With its client area gone, the window offers a parent that no longer exists.
  DestroyWindow(window.client());
  // Read after the client area is destroyed, so that the comparison below covers only what the
  // refused calls do.
  LONG before = host::PropNumber(window.get(), 3, host::prop::Handle);
  for (LONG whole : {0L, 1L}) {
    EXPECT_EQ(o.CREATEPICTUREBOX(window.get(), 3, whole), 0);
    // The earlier box went with its parent, but its number stays recorded: a refused call does not
    // clear it.
    EXPECT_EQ(o.HPICTUREBOX, good);
    EXPECT_EQ(host::PropNumber(window.get(), 3, host::prop::Handle), before);
    EXPECT_EQ(host::PropNumber(window.get(), 0, host::prop::Pixels), 0);
  }
}

}  // namespace
