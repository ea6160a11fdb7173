#include "convert/conversion_settings.h"

#include <algorithm>
#include <cmath>

#include "convert/conversion.h"
#include "core/canvas_limit.h"
#include "core/exif_orientation.h"
#include "core/picture_info.h"
#include "core/stretched_drawing.h"

namespace orvix {

namespace {

using engine::table;

// EXIF orientations 1 to 8 as the turn (clockwise) and then the flip that make the picture
// upright. Two calls: engines differ in the order they apply a combined turn-and-flip, which
// swaps orientations 5 and 7 on some.
bool TurnUpright(Gdiplus::GpImage* picture, const std::string& file) {
  static constexpr struct {
    Gdiplus::RotateFlipType turn, flip;
  } upright[] = {{Gdiplus::RotateNoneFlipNone, Gdiplus::RotateNoneFlipNone},
                 {Gdiplus::RotateNoneFlipNone, Gdiplus::RotateNoneFlipNone},
                 {Gdiplus::RotateNoneFlipNone, Gdiplus::RotateNoneFlipX},
                 {Gdiplus::Rotate180FlipNone, Gdiplus::RotateNoneFlipNone},
                 {Gdiplus::RotateNoneFlipNone, Gdiplus::RotateNoneFlipY},
                 {Gdiplus::Rotate90FlipNone, Gdiplus::RotateNoneFlipX},
                 {Gdiplus::Rotate90FlipNone, Gdiplus::RotateNoneFlipNone},
                 {Gdiplus::Rotate270FlipNone, Gdiplus::RotateNoneFlipX},
                 {Gdiplus::Rotate270FlipNone, Gdiplus::RotateNoneFlipNone}};
  int orientation = OrientationOf(picture);
  // Engines that read no EXIF from a JPEG give none; the file's own block has it. Only a JPEG
  // or a TIFF holds one there: other files are not opened again.
  if (!orientation) {
    const std::string format = FormatName(picture);
    if (format == "JPEG" || format == "TIFF" || format == "EXIF" || format == "unknown")
      orientation = FileOrientation(file);
  }
  if (orientation <= 1) return true;
  if (!table.GdipImageRotateFlip) return false;
  for (Gdiplus::RotateFlipType step : {upright[orientation].turn, upright[orientation].flip})
    if (step != Gdiplus::RotateNoneFlipNone)
      ORVIX_ENGINE_CALL(table.GdipImageRotateFlip(picture, step), false);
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
  if (width == 0 || height == 0) return {settings.width, settings.height};
  // Past ULONG the side is refused later by the canvas bound, not wrapped round.
  auto rounded = [](double side) {
    return static_cast<ULONG>(std::clamp(std::floor(side + 0.5), 1.0, 4294967295.0));
  };
  Size size;
  if (settings.percent) {
    size = {rounded(double(settings.width) * width / 100.0),
            rounded(double(settings.height) * height / 100.0)};
  } else if (settings.exactSize) {
    size = {settings.width ? settings.width : width, settings.height ? settings.height : height};
  } else {
    double across = double(settings.width) / width, down = double(settings.height) / height;
    double scale = !settings.height ? across : !settings.width ? down : std::min(across, down);
    size = {rounded(scale * width), rounded(scale * height)};
  }
  if (settings.shrinkOnly) size = {std::min(size.width, width), std::min(size.height, height)};
  if (settings.enlargeOnly) size = {std::max(size.width, width), std::max(size.height, height)};
  return size;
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

  if (settings.autoOrient && !TurnUpright(picture, conversion.input())) return 0;
  engine::Bitmap resized, gray;
  if (settings.width || settings.height) {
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
