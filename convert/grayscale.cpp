// CONVERTTOGRAYSCALEIMAGE: writes a gray version of a picture in the destination's format.
#include <bit>
#include <cstdint>

#include "convert/conversion.h"
#include "core/canvas_limit.h"
#include "core/failure.h"

using namespace orvix;
using engine::table;

namespace {

// Each gray level is 0.35 x (red + green + blue): the weights add up to 1.05, so mid grays come
// out a little brighter and white is held at white. Alpha passes through.
constexpr float Weight = 0.35f;
static_assert(std::bit_cast<std::uint32_t>(Weight) == 0x3EB33333);

constexpr Gdiplus::ColorMatrix GrayMatrix = {{
    {Weight, Weight, Weight, 0, 0},
    {Weight, Weight, Weight, 0, 0},
    {Weight, Weight, Weight, 0, 0},
    {0, 0, 0, 1, 0},
    {0, 0, 0, 0, 1},
}};

}  // namespace

engine::Bitmap orvix::GrayPicture(Gdiplus::GpImage* image) {
  UINT width = 0, height = 0;
  ORVIX_ENGINE_CALL(table.GdipGetImageHeight(image, &height), {});
  ORVIX_ENGINE_CALL(table.GdipGetImageWidth(image, &width), {});
  // A metafile's sides are only its frame: no picture of that size is held yet.
  if (!CanvasAllowed(width, height)) return {};
  engine::Attributes attributes;
  ORVIX_ENGINE_CALL(table.GdipCreateImageAttributes(attributes.put()), {});
  ORVIX_ENGINE_CALL(table.GdipSetImageAttributesColorMatrix(
                        attributes.get(), Gdiplus::ColorAdjustTypeDefault, TRUE, &GrayMatrix,
                        nullptr, Gdiplus::ColorMatrixFlagsDefault),
                    {});
  // The gray picture is drawn into a 32-bit working picture of the source's resolution: the
  // engine gives no drawing context on indexed pictures (GIF, 8-bit BMP), whatever they hold.
  engine::Bitmap gray;
  ORVIX_ENGINE_CALL(table.GdipCreateBitmapFromScan0(static_cast<INT>(width),
                                                    static_cast<INT>(height), 0,
                                                    PixelFormat32bppPARGB, nullptr, gray.put()),
                    {});
  Gdiplus::REAL dpiX = 0, dpiY = 0;
  ORVIX_ENGINE_CALL(table.GdipGetImageHorizontalResolution(image, &dpiX), {});
  ORVIX_ENGINE_CALL(table.GdipGetImageVerticalResolution(image, &dpiY), {});
  ORVIX_ENGINE_CALL(table.GdipBitmapSetResolution(gray.get(), dpiX, dpiY), {});
  {
    // Closed before the save, so that the drawing is complete in the bitmap.
    engine::Graphics canvas;
    ORVIX_ENGINE_CALL(table.GdipGetImageGraphicsContext(gray.get(), canvas.put()), {});
    INT w = static_cast<INT>(width), h = static_cast<INT>(height);
    ORVIX_ENGINE_CALL(table.GdipDrawImageRectRectI(canvas.get(), image, 0, 0, w, h, 0, 0, w, h,
                                                   Gdiplus::UnitPixel, attributes.get(), nullptr,
                                                   nullptr),
                      {});
  }
  return gray;
}

LONG ORVIX::CONVERTTOGRAYSCALEIMAGE(host::Str source, host::Str destination) try {
  if (!ENGINELOADED) return 0;
  engine::Scope scope;
  if (!scope.started()) return 0;

  Conversion conversion(*this, source, destination);
  Gdiplus::GpImage* image = conversion.picture();
  if (!image) return 0;
  engine::Bitmap gray = GrayPicture(image);
  if (!gray) return 0;
  return conversion.Save(gray.get());
} catch (...) {
  return Failed();
}
