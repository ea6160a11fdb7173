// DISPLAYIMAGE and DISPLAYIMAGEASBACKGROUND: a picture scaled once to an area and shown there by
// a picture box, which repaints it from then on without scaling again.
#include "core/engine.h"
#include "core/failure.h"
#include "core/orvix.h"
#include "presentation/picture_box.h"
#include "presentation/source_image.h"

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

Canvas MakeCanvas(LONG width, LONG height, Gdiplus::PixelFormat format) {
  Canvas canvas;
  auto attempt = [&](Gdiplus::PixelFormat f) {
    canvas.graphics.reset();
    canvas.bitmap.reset();
    table.GdipCreateBitmapFromScan0(width, height, 0, f, nullptr, canvas.bitmap.put());
    if (canvas.bitmap)
      table.GdipGetImageGraphicsContext(canvas.bitmap.get(), canvas.graphics.put());
    return static_cast<bool>(canvas.graphics);
  };
  if ((format & PixelFormatIndexed) || !attempt(format)) attempt(PixelFormat32bppARGB);
  return canvas;
}

}  // namespace

LONG ORVIX::DISPLAYIMAGE(host::Window* window, host::Str name, SHORT control, LONG wholeWindow,
                         LONG workspaceColour) try {
  if (!ENGINELOADED) return 0;
  engine::Scope scope;
  if (!scope.started()) return 0;
  engine::Image source = SourceImage(*this, name);
  if (!source) return 0;  // no picture, so no box
  Gdiplus::PixelFormat format = 0;
  table.GdipGetImagePixelFormat(source.get(), &format);

  host::PropSet(window, 0, host::prop::Pixels, 1L);
  // Control 0 is the window itself: covering it is the whole-window case.
  bool whole = wholeWindow != 0 || control == 0;
  host::Window* area = whole ? window : nullptr;
  int feq = whole ? 0 : control;
  LONG width = host::PropNumber(area, feq, host::prop::Width);
  LONG height = host::PropNumber(area, feq, host::prop::Height);

  Canvas canvas = MakeCanvas(width, height, format);
  table.GdipSetInterpolationMode(canvas.graphics.get(), Gdiplus::InterpolationModeLowQuality);
  Gdiplus::REAL dpiX = 0, dpiY = 0;
  table.GdipGetImageHorizontalResolution(source.get(), &dpiX);
  table.GdipGetImageVerticalResolution(source.get(), &dpiY);
  table.GdipBitmapSetResolution(canvas.bitmap.get(), dpiX, dpiY);
  table.GdipGraphicsClear(canvas.graphics.get(),
                          OpaqueSystemColour(workspaceColour ? COLOR_APPWORKSPACE : COLOR_BTNFACE));
  table.GdipDrawImageRectI(canvas.graphics.get(), source.get(), 0, 0, width, height);

  UniqueBitmap shown;
  table.GdipCreateHBITMAPFromBitmap(
      canvas.bitmap.get(), shown.put(),
      OpaqueSystemColour(workspaceColour ? COLOR_WINDOWFRAME : COLOR_BTNFACE));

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
