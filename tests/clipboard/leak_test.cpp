// Bitmaps go to the clipboard and engine objects come and go: none may stay behind.
#include <windows.h>

#include "clipboard_fixture.h"

using namespace clipboard_tests;

namespace {

using testing_support::FreeGdiSlots;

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
