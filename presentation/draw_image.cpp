// DRAWIMAGE: a picture painted straight onto a control's screen surface, scaled to the control
// and turned by whole degrees about its centre. Nothing of it is kept.
#include "core/canvas_limit.h"
#include "core/engine.h"
#include "core/failure.h"
#include "core/orvix.h"
#include "presentation/source_image.h"
#include "core/stretched_drawing.h"
#include "core/window_area.h"

using namespace orvix;
using engine::table;

LONG ORVIX::DRAWIMAGE(host::Window* window, host::Str name, SHORT control, LONG wholeWindow,
                      LONG, LONG angle) try {
  if (!ENGINELOADED) return 0;
  // Control 0 is the window itself: it is drawn over whole, like the whole-window case.
  if (control != 0 && !ControlExists(window, control)) return 0;
  engine::Scope scope;
  if (!scope.started()) return 0;
  engine::Image source = SourceImage(*this, name);
  if (!source) return 0;  // no picture, so nothing to make room for

  // The control, its surface and the redraw all belong to the window named.
  PixelUnits pixels(window);
  LONG width = host::PropNumber(window, control, host::prop::Width);
  LONG height = host::PropNumber(window, control, host::prop::Height);
  // The engine draws through a working picture of the whole area, however little of it shows.
  // An empty area is drawn, as nothing.
  bool empty = width <= 0 || height <= 0;
  if (!empty && !CanvasAllowed(width, height)) return 0;
  auto client = reinterpret_cast<HWND>(host::PropNumber(window, 0, host::prop::ClientHandle));
  if (wholeWindow == 0 && control != 0) {
    LONG x = host::PropNumber(window, control, host::prop::X);
    LONG y = host::PropNumber(window, control, host::prop::Y);
    RECT area{x, y, x + width, y + height};
    if (!InvalidateRect(client, &area, TRUE)) return 0;
  }

  auto surface = reinterpret_cast<HWND>(host::PropNumber(window, control, host::prop::Handle));
  // No window would give the whole screen's surface.
  if (!IsWindow(surface)) return 0;
  WindowDc dc(surface, WindowDc::Whole);
  if (!dc) return 0;
  engine::Graphics graphics;
  ORVIX_ENGINE_CALL(table.GdipCreateFromHDC(dc.get(), graphics.put()), 0);
  // The window's controls are repainted (the invalidated area erased) before the picture goes
  // on top.
  RedrawWindow(client, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);

  // Every angle turns by itself: 360 is unturned and -90 is 270.
  LONG degrees = (angle % 360 + 360) % 360;
  if (degrees == 0) return DrawStretched(graphics.get(), source.get(), 0, 0, width, height) ? 1 : 0;
  // Turning by degrees - 180 and then drawing with a negative size (a further half turn)
  // turns by degrees about the centre of the area.
  ORVIX_ENGINE_CALL(table.GdipRotateWorldTransform(graphics.get(),
                                                   static_cast<Gdiplus::REAL>(degrees - 180),
                                                   Gdiplus::MatrixOrderAppend),
                    0);
  ORVIX_ENGINE_CALL(table.GdipTranslateWorldTransform(graphics.get(), width / 2.0f,
                                                      height / 2.0f, Gdiplus::MatrixOrderAppend),
                    0);
  if (!DrawStretched(graphics.get(), source.get(), width / 2, height / 2, -width, -height))
    return 0;
  ORVIX_ENGINE_CALL(table.GdipResetWorldTransform(graphics.get()), 0);
  return 1;
} catch (...) {
  return Failed();
}
