#include "core/save_picture.h"

namespace orvix {

LONG SavePicture(Gdiplus::GpImage* picture, const wchar_t* file, std::string_view mime,
                 const ORVIX_GUID& clsid) {
  if (!picture) return 0;
  Gdiplus::PixelFormat format = 0;
  ORVIX_ENGINE_CALL(engine::table.GdipGetImagePixelFormat(picture, &format), 0);
  // This engine writes a GIF without image data, and reports success, for pictures that are
  // not indexed; an 8bppIndexed copy (in the halftone palette) comes out whole.
  engine::Bitmap indexed;
  if (mime == "image/gif" && !(format & PixelFormatIndexed) &&
      engine::table.GdipCloneBitmapAreaI) {
    UINT width = 0, height = 0;
    ORVIX_ENGINE_CALL(engine::table.GdipGetImageWidth(picture, &width), 0);
    ORVIX_ENGINE_CALL(engine::table.GdipGetImageHeight(picture, &height), 0);
    ORVIX_ENGINE_CALL(engine::table.GdipCloneBitmapAreaI(
                          0, 0, static_cast<INT>(width), static_cast<INT>(height),
                          PixelFormat8bppIndexed, static_cast<Gdiplus::GpBitmap*>(picture),
                          indexed.put()),
                      0);
    picture = indexed.get();
  }
  const bool existed = GetFileAttributesW(file) != INVALID_FILE_ATTRIBUTES;
  if (engine::Succeeded(engine::table.GdipSaveImageToFile(
          picture, file, reinterpret_cast<const CLSID*>(&clsid), nullptr)))
    return 1;
  // A save that runs out of memory half-way leaves the file it began: no picture is better
  // than a broken one under the name asked for. A file that was there before stays.
  if (!existed) DeleteFileW(file);
  return 0;
}

}  // namespace orvix
