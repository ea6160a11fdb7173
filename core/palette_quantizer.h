// Choosing a palette of at most 256 colours for a true-colour picture, and each pixel's entry in
// it: what a GIF holds. Pure work on pixels in memory, with no engine involved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/export.h"

namespace orvix {

// Rows of pixels in memory: `stride` bytes from the start of one row to the next.
template <class Pixel>
struct PixelRows {
  Pixel* first = nullptr;
  int width = 0, height = 0;
  std::ptrdiff_t stride = 0;
  Pixel* row(int y) const {
    return reinterpret_cast<Pixel*>(reinterpret_cast<std::uintptr_t>(first) +
                                    static_cast<std::ptrdiff_t>(y) * stride);
  }
};

// Writes into `indices` (of the same size as `argb`) each pixel's entry in the palette it
// returns (0xAARRGGBB, at most 256 entries). A picture of at most 256 colours keeps exactly its
// colours; otherwise they are chosen from the picture (Wu's variance cuts, then refined towards
// the pixels they stand for). Fully transparent pixels share one entry, 0x00000000; every other
// pixel counts as opaque, since a GIF has no partial transparency. Empty when memory ran out.
ORVIX_INTERNAL_API std::vector<uint32_t> QuantizeToPalette(PixelRows<const uint32_t> argb,
                                                           PixelRows<uint8_t> indices);

}  // namespace orvix
