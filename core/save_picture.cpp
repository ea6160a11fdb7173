#include "core/save_picture.h"

#include <cstddef>
#include <vector>

#include "core/palette_quantizer.h"
#include "core/wide_text.h"
#include "core/temp_files.h"

namespace orvix {

namespace {

using engine::Succeeded;
using engine::table;

// An 8bppIndexed copy of a true-colour picture with a palette made for it: its own colours
// when it has at most 256, else colours chosen from it. The pixels are written through a lock,
// never drawn: the engine gives no drawing context on indexed bitmaps.
engine::Bitmap PaletteCopy(Gdiplus::GpBitmap* picture, UINT width, UINT height) {
  engine::Bitmap indexed;
  if (!Succeeded(table.GdipCreateBitmapFromScan0(static_cast<INT>(width),
                                                 static_cast<INT>(height), 0,
                                                 PixelFormat8bppIndexed, nullptr, indexed.put())))
    return {};
  std::vector<uint32_t> palette;
  {
    engine::BitsLock from(picture, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, width,
                          height);
    engine::BitsLock to(indexed.get(), Gdiplus::ImageLockModeWrite, PixelFormat8bppIndexed, width,
                        height);
    if (!from || !to) return {};
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    palette = QuantizeToPalette({from.first<const uint32_t>(), w, h, from.stride()},
                                {to.first<uint8_t>(), w, h, to.stride()});
  }
  if (palette.empty()) return {};
  // ColorPalette ends in a one-entry array: room for every entry after its two counts.
  std::vector<UINT> block(offsetof(Gdiplus::ColorPalette, Entries) / sizeof(UINT) +
                          palette.size());
  auto* colours = reinterpret_cast<Gdiplus::ColorPalette*>(block.data());
  colours->Count = static_cast<UINT>(palette.size());
  for (size_t i = 0; i < palette.size(); ++i) {
    colours->Entries[i] = palette[i];
    if (palette[i] >> 24 != 0xFF) colours->Flags |= Gdiplus::PaletteFlagsHasAlpha;
  }
  if (!Succeeded(table.GdipSetImagePalette(indexed.get(), colours))) return {};
  return indexed;
}

bool HasPaletteEntries() { return table.GdipBitmapUnlockBits && table.GdipSetImagePalette; }

// The copy that goes to the encoder: with a palette of its own, or, on an engine without the
// entries for that, in the engine's halftone palette.
engine::Bitmap IndexedCopy(Gdiplus::GpImage* picture) {
  auto* bitmap = static_cast<Gdiplus::GpBitmap*>(picture);
  UINT width = 0, height = 0;
  if (!Succeeded(table.GdipGetImageWidth(picture, &width)) ||
      !Succeeded(table.GdipGetImageHeight(picture, &height)))
    return {};
  if (HasPaletteEntries()) return PaletteCopy(bitmap, width, height);
  engine::Bitmap halftone;
  if (!Succeeded(table.GdipCloneBitmapAreaI(0, 0, static_cast<INT>(width),
                                            static_cast<INT>(height), PixelFormat8bppIndexed,
                                            bitmap, halftone.put())))
    return {};
  return halftone;
}

}  // namespace

LONG SavePicture(Gdiplus::GpImage* picture, host::Str file, std::string_view mime,
                 const ORVIX_GUID& clsid, ULONG quality) {
  if (!picture) return 0;
  // A GIF holds at most 256 colours, and this engine writes one without image data, reporting
  // success, from a picture that is not indexed, and refuses 1- and 4-bit pictures: every
  // picture but an 8-bit indexed one goes to the encoder as an 8-bit indexed copy.
  engine::Bitmap indexed;
  if (mime == "image/gif") {
    Gdiplus::PixelFormat format = 0;
    ORVIX_ENGINE_CALL(table.GdipGetImagePixelFormat(picture, &format), 0);
    if (format != PixelFormat8bppIndexed && (HasPaletteEntries() || table.GdipCloneBitmapAreaI)) {
      indexed = IndexedCopy(picture);
      if (!indexed) return 0;
      picture = indexed.get();
    }
  }
  // The engine's quality parameter (EncoderQuality), for JPEG alone.
  Gdiplus::EncoderParameters parameters{1, {{{0x1d5be4b5, 0xfa4a, 0x452d,
                                               {0x9c, 0xdd, 0x5d, 0xb3, 0x51, 0x05, 0xe7, 0xeb}},
                                              1, Gdiplus::EncoderParameterValueTypeLong, &quality}}};
  const bool withQuality = mime == "image/jpeg" && quality >= 1 && quality <= 100;
  // A save that fails half-way (no memory, a full disk) leaves the file it began: no picture
  // is better than a broken one under the name asked for. Over an existing file the picture
  // goes to a file reserved beside it, which takes the name only when it is whole, so that the
  // file stays as it was; where none can be reserved, to the file itself.
  const std::string name = host::Clip(file);
  const bool existed = GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
  TempFile part = existed ? ReserveBeside(name) : TempFile();
  WideText target(part.empty() ? name : part.name());
  if (!target.fits(255)) return 0;
  if (!Succeeded(table.GdipSaveImageToFile(picture, target.get(),
                                          reinterpret_cast<const CLSID*>(&clsid),
                                          withQuality ? &parameters : nullptr))) {
    if (!existed) DeleteFileW(target.get());
    return 0;
  }
  return part.empty() || part.MoveOver(name) ? 1 : 0;
}

}  // namespace orvix
