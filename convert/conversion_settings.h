// A conversion with settings beyond the destination's format: JPEG quality, a new size, the
// picture turned upright by its EXIF orientation, gray. The C interface and the command-line
// tool convert through it.
#pragma once

#include "core/orvix.h"

namespace orvix {

struct ConversionSettings {
  ULONG quality = 0;          // JPEG quality 1 to 100; 0 for the engine's default
  ULONG width = 0, height = 0;  // 0 x 0 keeps the size; one side 0: only the other is given
  bool exactSize = false;     // the size as given; otherwise fitted inside it, aspect kept
  bool percent = false;       // width and height are percentages of the picture's sides
  bool shrinkOnly = false;    // no side made larger than the picture's
  bool enlargeOnly = false;   // no side made smaller than the picture's
  bool autoOrient = false;    // turned and flipped as EXIF tag 0112h says
  bool gray = false;
};

// The size a picture of width x height gets, at least 1 x 1: fitted inside the box (up or down)
// keeping its aspect ratio, or to the one side given; the box itself when exact, the picture's
// side where the box gives none; each side scaled by its percentage. Then each side is kept
// from growing (shrinkOnly) or from shrinking (enlargeOnly). Sides round half up.
struct Size {
  ULONG width, height;
};
Size FittedSize(ULONG width, ULONG height, const ConversionSettings& settings);

// Converts as CONVERTIMAGE does, with the settings applied in this order: orientation, size,
// gray. 1 when written, 0 otherwise. frames (when given) receives the number of frames or
// pages of the source, of which only the first is written; 0 when it yielded no picture.
LONG ConvertWithSettings(ORVIX& self, host::Str source, host::Str destination,
                         const ConversionSettings& settings, ULONG* frames);

}  // namespace orvix
