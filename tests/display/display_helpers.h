// Windows, pictures and read-backs for the display tests.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/orvix.h"
#include "support.h"

namespace display_testing {

using testing_support::Pixels;

// An engine-bound ORVIX for one test.
struct Orvix {
  ORVIX* o = host::New<ORVIX>();
  ~Orvix() { host::Dispose(o); }
  ORVIX* operator->() const { return o; }
};

// A real host window (a popup, so the client area is the whole window) at (40, 40), closed when
// the object goes. Controls are image controls in pixels.
class TestWindow {
 public:
  TestWindow(int width, int height);
  ~TestWindow();
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;
  void AddControl(int feq, int x, int y, int width, int height);
  host::Window* get() const { return w_; }
  HWND client() const;
  HWND control(int feq) const;  // the control's own window, whatever its 7C96h says
  void Close();

 private:
  host::Window* w_;
  std::vector<HWND> controls_;
};

// The picture boxes (STATIC children) of a window's client area.
std::vector<HWND> Boxes(HWND client);
// A child window's rectangle in its parent's client coordinates.
RECT RectInParent(HWND child);

// The bitmap a picture box shows, read back with GetDIBits (0x00RRGGBB, top row first).
Pixels BoxBitmap(HWND box);
// What is on the screen surface of a window (its whole-window DC), width x height from (0, 0).
Pixels Capture(HWND hwnd, int width, int height);

// A picture of cols x rows blocks in distinct colours (Colour(i, j)); block (hole) is fully
// transparent when hole is not negative.
Pixels Blocks(int width, int height, int cols, int rows, int hole = -1);
uint32_t Colour(int col, int row);  // 0xFFRRGGBB
// GetSysColor as 0x00RRGGBB.
uint32_t SystemRgb(int index);
// Whether two colours agree in red, green and blue within a tolerance.
bool Near(uint32_t a, uint32_t b, int tolerance = 8);

// Free slots in the process's GDI handle table: an honest count of GDI objects left behind.
long FreeGdiSlots();

// Private bytes of the process.
size_t PrivateBytes();

}  // namespace display_testing
