// Showing and drawing again and again on one window: the only GDI objects that stay are the
// boxes' bitmaps, and closing the window frees those.
#include "display_helpers.h"

using namespace display_testing;
using testing_support::Encode;
using testing_support::ScratchDir;

namespace {

TEST(Leaks, OnlyTheBoxesBitmapsStayAndCloseFreesThem) {
  ScratchDir dir;
  std::string file = dir / "blocks.png", big = dir / "big.png";
  ASSERT_TRUE(Encode(Blocks(40, 30, 4, 3), file));
  ASSERT_TRUE(Encode(Blocks(1024, 1024, 4, 4), big));
  Orvix o;
  auto round = [&](host::Window* w) {
    EXPECT_EQ(o->DISPLAYIMAGE(w, file, 2, 0, 1), 1);
    EXPECT_EQ(o->DRAWIMAGE(w, file, 2, 0, 0, 45), 1);
    EXPECT_EQ(o->DRAWIMAGE(w, big, 3, 1, 0, 0), 1);
    EXPECT_EQ(o->DISPLAYIMAGEASBACKGROUND(w, big, 0), 1);
    o->USERESOURCE = 1;
    EXPECT_EQ(o->DISPLAYIMAGE(w, "BIGPICTURE", 3, 0, 0), 1);
  };
  {
    // The first calls fill caches of the engine and the window system (about 80 GDI objects
    // in this Wine, after a varying number of calls) that stay for the life of the process:
    // warm up until two rounds in a row keep no more than their boxes' bitmaps.
    TestWindow warm(200, 100);
    warm.AddControl(2, 0, 0, 40, 30);
    warm.AddControl(3, 50, 0, 20, 20);
    for (int i = 0, settled = 0; i < 40 && settled < 2; ++i) {
      long free = FreeGdiSlots();
      round(warm.get());
      settled = free - FreeGdiSlots() == 3 ? settled + 1 : 0;
    }
  }
  TestWindow window(200, 100);
  window.AddControl(2, 0, 0, 40, 30);
  window.AddControl(3, 50, 0, 20, 20);
  long before = FreeGdiSlots();
  size_t memory = PrivateBytes();
  constexpr int Rounds = 10;
  for (int i = 0; i < Rounds; ++i) round(window.get());
  EXPECT_EQ(before - FreeGdiSlots(), 3 * Rounds);  // three boxes a round, one bitmap each
  // A 1024 x 1024 picture is 4 MB of pixels; the boxes' bitmaps are small.
  EXPECT_LT(PrivateBytes(), memory + 16 * 1024 * 1024);
  window.Close();
  EXPECT_EQ(FreeGdiSlots(), before);
}

}  // namespace
