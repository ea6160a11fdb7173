// The largest picture the library asks the engine (or GDI) to make, and the one check that every
// size from outside passes before a canvas of it is made: a resize, a display's canvas, a
// drawing's area, a gray copy, a capture.
//
// The largest picture a 32-bit process holds is 16000 x 16000 at 32 bits a pixel,
// 1,024,000,000 bytes (the reliability soak finds it; 20000 x 20000 fails). Past 4 GB the
// engine's own size arithmetic wraps and it writes outside what it allocated, which ends the
// process. So the bound there is the pixels of that picture.
// A 64-bit process has the room, but the engine counts a bitmap's bytes in a 32-bit INT: a
// picture of 32 bits a pixel past 2^31 bytes (just past 23170 x 23170) is refused, past 2^32
// bytes the count wraps and the engine writes outside its buffer. The soak converts 23170 x 23170
// and not 23171 x 23171; the bound is 23000 x 23000, 2,116,000,000 bytes, a little below.
// The engine places pixels in 32-bit floating point, which holds every whole number only up to
// 2^24: a canvas of 256,000,000 x 1 ends the process too, so a side is bounded as well.
#pragma once

#include <string>

#include "hostrt.h"

namespace orvix {

#ifdef _WIN64
inline constexpr long long MaxCanvasPixels = 23000LL * 23000;
inline constexpr char MaxCanvasPixelsText[] = "529,000,000";  // as the message says it
static_assert(MaxCanvasPixels == 529'000'000);
#else
inline constexpr long long MaxCanvasPixels = 16000LL * 16000;
inline constexpr char MaxCanvasPixelsText[] = "256,000,000";
static_assert(MaxCanvasPixels == 256'000'000);
#endif
inline constexpr long long MaxCanvasSide = 1LL << 24;  // well within the engine's INT sides

// Whether a width x height canvas may be made: both sides from 1 to MaxCanvasSide and at most
// MaxCanvasPixels in all. Divides rather than multiplies, so no product can wrap.
constexpr bool CanvasFits(long long width, long long height) {
  return width >= 1 && height >= 1 && width <= MaxCanvasSide && height <= MaxCanvasSide &&
         width <= MaxCanvasPixels / height;
}

// The most pixels of a picture the engine decodes from a file. It decodes at up to 32 bits a
// pixel and counts the bitmap's bytes in a 32-bit INT: past 2^31 bytes it refuses the picture,
// and where the count wraps past 2^32 it writes beyond its buffer, which ends the process (a
// 40000 x 40000 PNG does, in a 64-bit process). The same on both architectures.
inline constexpr long long MaxDecodedPixels = 0x7FFFFFFF / 4;

// Whether the engine can decode a picture of width x height; a side of 0 (a height given
// later) passes. Divides rather than multiplies, so no product can wrap.
constexpr bool DecodedFits(long long width, long long height) {
  return width >= 0 && height >= 0 && (height == 0 || width <= MaxDecodedPixels / height);
}

// The one text of a refused size.
inline std::string TooLargeMessage(long long width, long long height) {
  return "The picture would be too large: " + std::to_string(width) + " x " +
         std::to_string(height) + " pixels (at most " + MaxCanvasPixelsText +
         " pixels and 16,777,216 a side)";
}
static_assert(MaxCanvasSide == 16'777'216, "the message names the bounds");

// CanvasFits for a size about to be made; a size refused for being too large is said through
// the host's message. An empty size (a side below 1) is refused without a message: it is no
// picture at all, which the engine refuses too.
inline bool CanvasAllowed(long long width, long long height) {
  if (CanvasFits(width, height)) return true;
  if (width >= 1 && height >= 1) host::Message(TooLargeMessage(width, height));
  return false;
}

}  // namespace orvix
