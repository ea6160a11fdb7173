// Drawing a whole picture stretched over a rectangle, its edges kept: what the display, the
// background, the turned drawing and a conversion's resize all do. And a picture reduced by
// averaging, for a conversion's resize.
#pragma once

#include "core/engine.h"

namespace orvix {

// Draws the picture scaled to the rectangle (a negative width or height mirrors it). The
// engine samples beyond the picture's last row and column, and by default finds transparency
// there, which fades the edges; so the picture counts as mirrored beyond them. False when the
// engine refused a step.
bool DrawStretched(Gdiplus::GpGraphics* graphics, Gdiplus::GpImage* picture, INT x, INT y,
                   INT width, INT height);

// A 32bppARGB copy of a bitmap reduced to width x height (each at most the bitmap's own side),
// each pixel the mean of the source area it covers, colours weighted by their alpha. The
// engine's filters sample a few pixels and skip the rest, which turns fine detail into bands.
// Empty when the engine refused a step or has no GdipBitmapUnlockBits.
engine::Bitmap Reduced(Gdiplus::GpBitmap* picture, UINT width, UINT height);

}  // namespace orvix
