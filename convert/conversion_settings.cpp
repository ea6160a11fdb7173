#include "convert/conversion_settings.h"

#include <algorithm>
#include <cmath>

#include "convert/conversion.h"
#include "core/canvas_limit.h"
#include "core/picture_info.h"
#include "core/stretched_drawing.h"

namespace orvix {

namespace {

using engine::table;

// EXIF orientations 1 to 8 as the engine's turn-and-flip that makes the picture upright.
bool TurnUpright(Gdiplus::GpImage* picture) {
  static constexpr Gdiplus::RotateFlipType upright[] = {
      Gdiplus::RotateNoneFlipNone, Gdiplus::RotateNoneFlipNone, Gdiplus::RotateNoneFlipX,
      Gdiplus::Rotate180FlipNone,  Gdiplus::Rotate180FlipX,     Gdiplus::Rotate90FlipX,
      Gdiplus::Rotate90FlipNone,   Gdiplus::Rotate270FlipX,     Gdiplus::Rotate270FlipNone};
  int orientation = OrientationOf(picture);
  if (orientation <= 1) return true;
  if (!table.GdipImageRotateFlip) return false;
  ORVIX_ENGINE_CALL(table.GdipImageRotateFlip(picture, upright[orientation]), false);
  // A copy that kept the tag would be turned once more by every viewer that reads it.
  if (table.GdipRemovePropertyItem) table.GdipRemovePropertyItem(picture, OrientationTag);
  return true;
}

// A copy of the picture at the new size, its edges kept. A bitmap is first reduced by averaging
// on each side that shrinks; what is left to enlarge (or a metafile, which has no pixels to
// average) is drawn with the engine's best filter.
engine::Bitmap Resized(Gdiplus::GpImage* picture, Size size) {
  if (!CanvasAllowed(size.width, size.height)) return {};
  float dpiX = 96, dpiY = 96;
  ORVIX_ENGINE_CALL(table.GdipGetImageHorizontalResolution(picture, &dpiX), {});
  ORVIX_ENGINE_CALL(table.GdipGetImageVerticalResolution(picture, &dpiY), {});
  Gdiplus::ImageType type = Gdiplus::ImageTypeUnknown;
  if (table.GdipGetImageType && table.GdipBitmapUnlockBits)
    ORVIX_ENGINE_CALL(table.GdipGetImageType(picture, &type), {});
  engine::Bitmap resized;
  if (type == Gdiplus::ImageTypeBitmap) {
    UINT width = 0, height = 0;
    ORVIX_ENGINE_CALL(table.GdipGetImageWidth(picture, &width), {});
    ORVIX_ENGINE_CALL(table.GdipGetImageHeight(picture, &height), {});
    if (size.width < width || size.height < height) {
      resized = Reduced(static_cast<Gdiplus::GpBitmap*>(picture), std::min<UINT>(size.width, width),
                        std::min<UINT>(size.height, height));
      if (!resized) return {};
      ORVIX_ENGINE_CALL(table.GdipBitmapSetResolution(resized.get(), dpiX, dpiY), {});
      if (size.width <= width && size.height <= height) return resized;
      picture = resized.get();
    }
  }
  engine::Bitmap drawn;
  ORVIX_ENGINE_CALL(table.GdipCreateBitmapFromScan0(static_cast<INT>(size.width),
                                                    static_cast<INT>(size.height), 0,
                                                    PixelFormat32bppARGB, nullptr, drawn.put()),
                    {});
  ORVIX_ENGINE_CALL(table.GdipBitmapSetResolution(drawn.get(), dpiX, dpiY), {});
  {
    // Closed before the copy is used, so that the drawing is complete in it.
    engine::Graphics canvas;
    ORVIX_ENGINE_CALL(table.GdipGetImageGraphicsContext(drawn.get(), canvas.put()), {});
    // Pixel centres sampled at their centres: without it the picture shifts by half a pixel.
    if (table.GdipSetPixelOffsetMode)
      ORVIX_ENGINE_CALL(table.GdipSetPixelOffsetMode(canvas.get(), Gdiplus::PixelOffsetModeHalf),
                        {});
    ORVIX_ENGINE_CALL(table.GdipSetInterpolationMode(canvas.get(),
                                                     Gdiplus::InterpolationModeHighQualityBicubic),
                      {});
    if (!DrawStretched(canvas.get(), picture, 0, 0, static_cast<INT>(size.width),
                       static_cast<INT>(size.height)))
      return {};
  }
  return drawn;
}

}  // namespace

Size FittedSize(ULONG width, ULONG height, const ConversionSettings& settings) {
  if (settings.exactSize || width == 0 || height == 0) return {settings.width, settings.height};
  double scale = std::min(double(settings.width) / width, double(settings.height) / height);
  auto side = [&](ULONG n) {
    return std::max<ULONG>(1, static_cast<ULONG>(std::lround(n * scale)));
  };
  return {std::min(side(width), settings.width), std::min(side(height), settings.height)};
}

LONG ConvertWithSettings(ORVIX& self, host::Str source, host::Str destination,
                         const ConversionSettings& settings, ULONG* frames) {
  if (frames) *frames = 0;
  if (!self.ENGINELOADED) return 0;
  engine::Scope scope;
  if (!scope.started()) return 0;
  Conversion conversion(self, source, destination);
  Gdiplus::GpImage* picture = conversion.picture();
  if (!picture) return 0;
  if (frames) *frames = FrameCountOf(picture);

  if (settings.autoOrient && !TurnUpright(picture)) return 0;
  engine::Bitmap resized, gray;
  if (settings.width && settings.height) {
    UINT width = 0, height = 0;  // turned: the sides may have changed
    ORVIX_ENGINE_CALL(table.GdipGetImageWidth(picture, &width), 0);
    ORVIX_ENGINE_CALL(table.GdipGetImageHeight(picture, &height), 0);
    resized = Resized(picture, FittedSize(width, height, settings));
    if (!resized) return 0;
    picture = resized.get();
  }
  if (settings.gray) {
    gray = GrayPicture(picture);
    if (!gray) return 0;
    picture = gray.get();
  }
  return conversion.Save(picture, settings.quality);
}

}  // namespace orvix
