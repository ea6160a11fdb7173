// What the engine reads of a picture file without converting it: its format, size, pixel
// format, resolution, number of frames (pages) and EXIF orientation. The C interface and the
// command-line tool's info both show these.
#pragma once

#include <optional>
#include <string>

#include "core/engine.h"
#include "core/orvix.h"

namespace orvix {

struct PictureFacts {
  std::string format;       // "PNG", "JPEG", ... as the engine recognised the file
  UINT width = 0, height = 0;
  std::string pixelFormat;  // "24bppRGB", "8bppIndexed", ...
  float resolutionX = 0, resolutionY = 0;  // dots per inch
  UINT frames = 1;          // pages of a TIFF, frames of an animation
  int orientation = 0;      // EXIF tag 0112h (1 to 8), 0 when the picture has none
  bool operator==(const PictureFacts&) const = default;
};

// The facts of a decoded picture, inside its operation's engine scope; empty when the engine
// refuses a call that reads them.
std::optional<PictureFacts> FactsOf(Gdiplus::GpImage* picture);

// The facts of a picture file, from its headers where they settle them (picture_header.h),
// else from the engine's decoded picture; empty when the engine is not bound or yields no
// picture.
ORVIX_INTERNAL_API std::optional<PictureFacts> DescribePicture(ORVIX& self, host::Str file);
// The facts of the engine's decoded picture alone: the answer the headers must match, and
// whether the engine reads the file at all.
ORVIX_INTERNAL_API std::optional<PictureFacts> DescribeDecodedPicture(ORVIX& self,
                                                                      host::Str file);

// The format the engine recognised the picture as: "PNG", "JPEG", ... or "unknown".
std::string FormatName(Gdiplus::GpImage* picture);

// The EXIF tag of a picture's orientation, and its value in a decoded picture (1 to 8; 0 when
// it has none).
constexpr PROPID OrientationTag = 0x0112;
int OrientationOf(Gdiplus::GpImage* picture);

// The frames of the picture's first dimension: pages of a TIFF, frames of an animation; 1 for
// a still picture.
UINT FrameCountOf(Gdiplus::GpImage* picture);

}  // namespace orvix
