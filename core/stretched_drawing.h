// Drawing a whole picture stretched over a rectangle, its edges kept: what the display, the
// background, the turned drawing and a conversion's resize all do.
#pragma once

#include "core/engine.h"

namespace orvix {

// Draws the picture scaled to the rectangle (a negative width or height mirrors it). The
// engine samples beyond the picture's last row and column, and by default finds transparency
// there, which fades the edges; so the picture counts as mirrored beyond them. False when the
// engine refused a step.
bool DrawStretched(Gdiplus::GpGraphics* graphics, Gdiplus::GpImage* picture, INT x, INT y,
                   INT width, INT height);

}  // namespace orvix
