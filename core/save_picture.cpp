#include "core/save_picture.h"

namespace orvix {

LONG SavePicture(Gdiplus::GpImage* picture, const wchar_t* file, std::string_view mime,
                 const ORVIX_GUID& clsid, ULONG quality) {
  if (!picture) return 0;
  Gdiplus::PixelFormat format = 0;
  engine::table.GdipGetImagePixelFormat(picture, &format);
  // This engine writes a GIF without image data, and reports success, for pictures that are
  // not indexed; an 8bppIndexed copy (in the halftone palette) comes out whole.
  engine::Bitmap indexed;
  if (mime == "image/gif" && !(format & PixelFormatIndexed) &&
      engine::table.GdipCloneBitmapAreaI) {
    UINT width = 0, height = 0;
    engine::table.GdipGetImageWidth(picture, &width);
    engine::table.GdipGetImageHeight(picture, &height);
    engine::table.GdipCloneBitmapAreaI(0, 0, static_cast<INT>(width), static_cast<INT>(height),
                                       PixelFormat8bppIndexed,
                                       static_cast<Gdiplus::GpBitmap*>(picture), indexed.put());
    if (!indexed) return 0;
    picture = indexed.get();
  }
  // The engine's quality parameter (EncoderQuality), for JPEG alone.
  Gdiplus::EncoderParameters parameters{1, {{{0x1d5be4b5, 0xfa4a, 0x452d,
                                               {0x9c, 0xdd, 0x5d, 0xb3, 0x51, 0x05, 0xe7, 0xeb}},
                                              1, Gdiplus::EncoderParameterValueTypeLong, &quality}}};
  const bool withQuality = mime == "image/jpeg" && quality >= 1 && quality <= 100;
  const bool existed = GetFileAttributesW(file) != INVALID_FILE_ATTRIBUTES;
  if (engine::table.GdipSaveImageToFile(picture, file, reinterpret_cast<const CLSID*>(&clsid),
                                        withQuality ? &parameters : nullptr) == Gdiplus::Ok)
    return 1;
  // A save that runs out of memory half-way leaves the file it began: no picture is better
  // than a broken one under the name asked for. A file that was there before stays.
  if (!existed) DeleteFileW(file);
  return 0;
}

}  // namespace orvix
