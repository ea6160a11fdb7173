// DISPLAYIMAGE and DISPLAYIMAGEASBACKGROUND: a picture scaled once to an area and shown there by
// a picture box, which repaints it from then on without scaling again.
#include "core/canvas_limit.h"
#include "core/engine.h"
#include "core/failure.h"
#include "core/orvix.h"
#include "presentation/picture_box.h"
#include "presentation/source_image.h"
#include "core/stretched_drawing.h"
#include "core/window_area.h"

using namespace orvix;
using engine::table;

namespace {

// GetSysColor gives 0x00BBGGRR; the engine takes opaque 0xAARRGGBB.
Gdiplus::ARGB OpaqueSystemColour(int index) {
  COLORREF c = GetSysColor(index);
  return 0xFF000000u | (Gdiplus::ARGB{GetRValue(c)} << 16) | (Gdiplus::ARGB{GetGValue(c)} << 8) |
         GetBValue(c);
}

// A working bitmap of the area's size with a drawing context on it, in the source's format
// where the engine can draw into that; indexed formats cannot be drawn into faithfully and
// some formats give no drawing context, so those get 32-bit ARGB.
struct Canvas {
  engine::Bitmap bitmap;
  engine::Graphics graphics;
};

// Empty when the size is past the canvas limit or the engine could give no canvas of it.
Canvas MakeCanvas(LONG width, LONG height, Gdiplus::PixelFormat format) {
  Canvas canvas;
  if (!CanvasAllowed(width, height)) return canvas;
  auto attempt = [&](Gdiplus::PixelFormat f) {
    bool made =
        engine::Succeeded(
            table.GdipCreateBitmapFromScan0(width, height, 0, f, nullptr, canvas.bitmap.put())) &&
        engine::Succeeded(
            table.GdipGetImageGraphicsContext(canvas.bitmap.get(), canvas.graphics.put()));
    if (!made) {
      canvas.graphics.reset();
      canvas.bitmap.reset();
    }
    return made;
  };
  if ((format & PixelFormatIndexed) || !attempt(format)) attempt(PixelFormat32bppARGB);
  return canvas;
}

}  // namespace

LONG ORVIX::DISPLAYIMAGE(host::Window* window, host::Str name, SHORT control, LONG wholeWindow,
                         LONG workspaceColour) try {
  if (!ENGINELOADED) return 0;
  // Control 0 is the window itself: covering it is the whole-window case.
  bool whole = wholeWindow != 0 || control == 0;
  if (!whole && !ControlExists(window, control)) return 0;
  engine::Scope scope;
  if (!scope.started()) return 0;
  engine::Image source = SourceImage(*this, name);
  if (!source) return 0;  // no picture, so no box
  Gdiplus::PixelFormat format = 0;
  ORVIX_ENGINE_CALL(table.GdipGetImagePixelFormat(source.get(), &format), 0);

  LONG width, height;
  {
    PixelUnits pixels(window);
    int feq = whole ? 0 : control;
    width = host::PropNumber(window, feq, host::prop::Width);
    height = host::PropNumber(window, feq, host::prop::Height);
  }

  Canvas canvas = MakeCanvas(width, height, format);
  if (!canvas.graphics) return 0;
  ORVIX_ENGINE_CALL(
      table.GdipSetInterpolationMode(canvas.graphics.get(), Gdiplus::InterpolationModeLowQuality),
      0);
  Gdiplus::REAL dpiX = 0, dpiY = 0;
  ORVIX_ENGINE_CALL(table.GdipGetImageHorizontalResolution(source.get(), &dpiX), 0);
  ORVIX_ENGINE_CALL(table.GdipGetImageVerticalResolution(source.get(), &dpiY), 0);
  ORVIX_ENGINE_CALL(table.GdipBitmapSetResolution(canvas.bitmap.get(), dpiX, dpiY), 0);
  ORVIX_ENGINE_CALL(
      table.GdipGraphicsClear(canvas.graphics.get(), OpaqueSystemColour(workspaceColour
                                                                            ? COLOR_APPWORKSPACE
                                                                            : COLOR_BTNFACE)),
      0);
  if (!DrawStretched(canvas.graphics.get(), source.get(), 0, 0, width, height)) return 0;
  canvas.graphics.reset();  // the drawing is complete in the bitmap before it is copied

  UniqueBitmap shown;
  ORVIX_ENGINE_CALL(table.GdipCreateHBITMAPFromBitmap(
                        canvas.bitmap.get(), shown.put(),
                        OpaqueSystemColour(workspaceColour ? COLOR_WINDOWFRAME : COLOR_BTNFACE)),
                    0);
  if (!shown) return 0;

  LONG box = CREATEPICTUREBOX(window, control, wholeWindow);
  if (!box) return 0;
  GiveBitmap(reinterpret_cast<HWND>(box), std::move(shown));
  return 1;
} catch (...) {
  return Failed();
}

LONG ORVIX::DISPLAYIMAGEASBACKGROUND(host::Window* window, host::Str name, LONG) try {
  if (!ENGINELOADED) return 0;
  return DISPLAYIMAGE(window, name, 0, 1, 1);
} catch (...) {
  return Failed();
}
