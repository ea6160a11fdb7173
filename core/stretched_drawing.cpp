#include "core/stretched_drawing.h"

namespace orvix {

using engine::Succeeded;
using engine::table;

bool DrawStretched(Gdiplus::GpGraphics* graphics, Gdiplus::GpImage* picture, INT x, INT y,
                   INT width, INT height) {
  UINT pictureWidth = 0, pictureHeight = 0;
  if (!Succeeded(table.GdipGetImageWidth(picture, &pictureWidth)) ||
      !Succeeded(table.GdipGetImageHeight(picture, &pictureHeight)))
    return false;
  // An engine without the wrap mode entry draws as it always has.
  engine::Attributes attributes;
  if (table.GdipSetImageAttributesWrapMode &&
      (!Succeeded(table.GdipCreateImageAttributes(attributes.put())) ||
       !Succeeded(table.GdipSetImageAttributesWrapMode(
           attributes.get(), Gdiplus::WrapModeTileFlipXY, 0, FALSE))))
    return false;
  return Succeeded(table.GdipDrawImageRectRectI(
      graphics, picture, x, y, width, height, 0, 0, static_cast<INT>(pictureWidth),
      static_cast<INT>(pictureHeight), Gdiplus::UnitPixel, attributes.get(), nullptr, nullptr));
}

}  // namespace orvix
