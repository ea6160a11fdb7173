// DRAWIMAGE: a picture painted straight onto a control's screen surface, scaled to the control
// and turned by whole degrees about its centre. Nothing of it is kept.
#include "core/engine.h"
#include "core/failure.h"
#include "core/orvix.h"
#include "presentation/source_image.h"

using namespace orvix;
using engine::table;

LONG ORVIX::DRAWIMAGE(host::Window* window, host::Str name, SHORT control, LONG wholeWindow,
                      LONG, LONG angle) try {
  if (!ENGINELOADED) return 0;
  engine::Scope scope;
  if (!scope.started()) return 0;
  engine::Image source = SourceImage(*this, name);
  if (!source) return 0;  // no picture, so nothing to make room for

  host::PropSet(window, 0, host::prop::Pixels, 1L);
  // Control 0 is the window itself: it is drawn over whole, like the whole-window case.
  if (wholeWindow == 0 && control != 0) {
    LONG x = host::PropNumber(nullptr, control, host::prop::X);
    LONG y = host::PropNumber(nullptr, control, host::prop::Y);
    RECT area{x, y, x + host::PropNumber(nullptr, control, host::prop::Width),
              y + host::PropNumber(nullptr, control, host::prop::Height)};
    InvalidateRect(reinterpret_cast<HWND>(host::PropNumber(window, 0, host::prop::ClientHandle)),
                   &area, TRUE);
  }

  auto surface = reinterpret_cast<HWND>(host::PropNumber(nullptr, control, host::prop::Handle));
  WindowDc dc(surface, WindowDc::Whole);
  engine::Graphics graphics;
  table.GdipCreateFromHDC(dc.get(), graphics.put());
  host::PropSet(nullptr, 0, host::prop::Pixels, 1L);
  host::Display(0);

  LONG width = host::PropNumber(nullptr, control, host::prop::Width);
  LONG height = host::PropNumber(nullptr, control, host::prop::Height);
  // Every angle turns by itself: 360 is unturned and -90 is 270.
  LONG degrees = (angle % 360 + 360) % 360;
  if (degrees == 0) {
    table.GdipDrawImageRectI(graphics.get(), source.get(), 0, 0, width, height);
  } else {
    // Turning by degrees - 180 and then drawing with a negative size (a further half turn)
    // turns by degrees about the centre of the area.
    table.GdipRotateWorldTransform(graphics.get(), static_cast<Gdiplus::REAL>(degrees - 180),
                                   Gdiplus::MatrixOrderAppend);
    table.GdipTranslateWorldTransform(graphics.get(), width / 2.0f, height / 2.0f,
                                      Gdiplus::MatrixOrderAppend);
    table.GdipDrawImageRectI(graphics.get(), source.get(), width / 2, height / 2, -width,
                             -height);
    table.GdipResetWorldTransform(graphics.get());
  }
  host::PropSet(nullptr, 0, host::prop::Pixels, 0L);
  // The window named may not be the current target; it leaves in dialog units all the same.
  host::PropSet(window, 0, host::prop::Pixels, 0L);
  return 1;
} catch (...) {
  return Failed();
}
