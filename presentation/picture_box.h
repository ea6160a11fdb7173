// Picture boxes own the bitmaps they are given: a box deletes its bitmap when it is destroyed.
#pragma once

#include "base/handles.h"

namespace orvix {

// Shows the bitmap in a picture box, which then owns it: the box deletes it when it is
// destroyed, or when it is given the next one this way.
void GiveBitmap(HWND box, UniqueBitmap bitmap);

}  // namespace orvix
