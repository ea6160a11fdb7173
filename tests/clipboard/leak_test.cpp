// Bitmaps go to the clipboard and engine objects come and go: none may stay behind.
#include <windows.h>

#include "clipboard_fixture.h"

using namespace clipboard_tests;

namespace {

// The free slots of this process's GDI handle table (the handle counters are stubs in Wine):
// bitmaps are made until none can be had, then deleted again.
long FreeGdiSlots() {
  std::vector<HBITMAP> made;
  while (HBITMAP b = CreateBitmap(1, 1, 1, 1, nullptr)) made.push_back(b);
  for (HBITMAP b : made) DeleteObject(b);
  return static_cast<long>(made.size());
}

using ClipboardLeaks = ClipboardTest;

TEST_F(ClipboardLeaks, RepeatedCallsKeepNoGdiObjects) {
  std::string png = files / "letter.png", bmp = files / "letter.bmp";
  WritePicture(testing_support::LetterF(), png);
  WritePicture(testing_support::LetterF(), bmp);
  auto round = [&] {
    EXPECT_EQ(orvix->COPYTOCLIPBOARD(png), 1);
    EXPECT_EQ(orvix->COPYTOCLIPBOARD(bmp), 1);
    EXPECT_EQ(orvix->LOADIMAGEFROMCLIPBOARD(window, Control), 1);
    EXPECT_EQ(orvix->COPYTOCLIPBOARD(files / "missing.png"), 0);
  };
  round();  // first use sets up what the platform keeps for good
  long before = FreeGdiSlots();
  for (int i = 0; i < 50; ++i) round();
  long after = FreeGdiSlots();
  // Each leaking round would cost at least one slot; the clipboard holds one bitmap at the end,
  // as it did at the start.
  EXPECT_LE(before - after, 2) << before << " free before, " << after << " after";
  testing_support::Messages().clear();
}

}  // namespace
