// Writing a picture in the format its file name chose: the one save of every operation that
// writes a picture file by the destination's extension.
#pragma once

#include <string_view>

#include "core/engine.h"
#include "core/orvix.h"

namespace orvix {

// Saves the picture to the file with the encoder clsid (found for mime). 1 when the engine
// wrote it; 0 otherwise, and then the file is as it was: a new one the save began is removed,
// and one that was there before is replaced only by a whole picture (written beside it first,
// where the folder lets a file be made).
// A JPEG is written at quality (1 to 100) when it is given, and at the engine's default when
// it is 0.
LONG SavePicture(Gdiplus::GpImage* picture, host::Str file, std::string_view mime,
                 const ORVIX_GUID& clsid, ULONG quality = 0);

}  // namespace orvix
