// CONVERTTOGRAYSCALEIMAGE: writes a gray version of a picture in the destination's format.
#include <bit>
#include <cstdint>

#include "convert/conversion.h"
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

LONG ORVIX::CONVERTTOGRAYSCALEIMAGE(host::Str source, host::Str destination) try {
  if (!ENGINELOADED) return 0;
  engine::Scope scope;
  if (!scope.started()) return 0;

  Conversion conversion(*this, source, destination);
  Gdiplus::GpImage* image = conversion.picture();
  if (!image) return 0;

  UINT width = 0, height = 0;
  table.GdipGetImageHeight(image, &height);
  table.GdipGetImageWidth(image, &width);
  engine::Attributes attributes;
  table.GdipCreateImageAttributes(attributes.put());
  table.GdipSetImageAttributesColorMatrix(attributes.get(), Gdiplus::ColorAdjustTypeDefault, TRUE,
                                          &GrayMatrix, nullptr,
                                          Gdiplus::ColorMatrixFlagsDefault);
  // The new bitmap takes its format and resolution from a drawing context on the picture.
  engine::Bitmap gray;
  {
    engine::Graphics context;
    table.GdipGetImageGraphicsContext(image, context.put());
    if (!context) return 0;
    table.GdipCreateBitmapFromGraphics(static_cast<INT>(width), static_cast<INT>(height),
                                       context.get(), gray.put());
  }
  if (!gray) return 0;
  {
    // Closed before the save, so that the drawing is complete in the bitmap.
    engine::Graphics canvas;
    table.GdipGetImageGraphicsContext(gray.get(), canvas.put());
    INT w = static_cast<INT>(width), h = static_cast<INT>(height);
    table.GdipDrawImageRectRectI(canvas.get(), image, 0, 0, w, h, 0, 0, w, h,
                                 Gdiplus::UnitPixel, attributes.get(), nullptr, nullptr);
  }
  return conversion.Save(gray.get());
} catch (...) {
  return Failed();
}
