// What the control shows on the screen after LOADIMAGE. It reads the screen, so it takes turns
// with the other tests that do.
#include "../load_fixture.h"

using namespace load_tests;
using namespace testing_support;

namespace {

class Painted : public LoadTest {
 protected:
  LONG Load(const std::string& name) { return orvix_->LOADIMAGE(window_, name, Feq); }
};

// The control shows it too: the window's own painting of its picture, read from the screen.
TEST_F(Painted, TheWindowControlPaintsThePicture) {
  ASSERT_EQ(Load(FixturePath("letter_f.png")), 1);
  host::Display(Feq);
  HWND control = reinterpret_cast<HWND>(host::PropNumber(window_, Feq, host::prop::Handle));
  HDC dc = GetDC(control);
  Pixels f = LetterF();
  int same = 0;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      COLORREF c = GetPixel(dc, x, y);
      uint32_t argb = 0xFF000000 | GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c);
      same += argb == f.at(x, y);
    }
  ReleaseDC(control, dc);
  EXPECT_EQ(same, f.width * f.height);
}

}  // namespace
