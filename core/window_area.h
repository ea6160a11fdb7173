// What the operations read from their WINDOW argument: its controls, in pixels.
#pragma once

#include "hostrt.h"

namespace orvix {

// Whether the window has an image control of that number. The host gives no properties for a
// control it does not know, so a control without a window handle is none; 0 is the window itself.
inline bool ControlExists(host::Window* window, host::SHORT control) {
  return control != 0 && host::PropNumber(window, control, host::prop::Handle) != 0;
}

// The window's positions and sizes in pixels for the life of the guard; it leaves the window in
// dialog units on every way out, whatever it was in before.
class PixelUnits {
 public:
  explicit PixelUnits(host::Window* window) : window_(window) {
    host::PropSet(window_, 0, host::prop::Pixels, 1L);
  }
  ~PixelUnits() { host::PropSet(window_, 0, host::prop::Pixels, 0L); }
  PixelUnits(const PixelUnits&) = delete;
  PixelUnits& operator=(const PixelUnits&) = delete;

 private:
  host::Window* window_;
};

}  // namespace orvix
