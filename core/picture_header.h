// A picture's facts read from its headers alone, without decoding it: the info of a folder
// then costs a few small reads a file instead of a decode each. Only what the headers say for
// sure, as the engine would report it, is answered; any other picture (a kind, depth or
// header this reader does not know the engine's answer for, a file that looks cut short) goes
// to the engine as a whole.
#pragma once

#include <optional>
#include <string>

#include "core/picture_info.h"
#include "core/picture_structure.h"

namespace orvix {

// The facts of BMP (uncompressed), PNG, GIF and JPEG files but their orientation; empty for
// any other, and for any whose engine answer the headers do not settle. kind receives what
// decides the answers of the facts (the format, its depth or colour type, whether a
// resolution is given and in what unit): pictures of one kind get them the same way.
ORVIX_INTERNAL_API std::optional<PictureFacts> FactsFromHeaders(PictureBytes& bytes,
                                                                std::string& kind);

// The EXIF orientation from the headers of a picture of this format ("PNG", "JPEG", ...):
// 0 for the formats that carry no EXIF to the engine; empty for those that may (JPEG, TIFF),
// which the engine is asked about until an EXIF reader answers here.
ORVIX_INTERNAL_API std::optional<int> OrientationFromHeaders(PictureBytes& bytes,
                                                         const std::string& format);

}  // namespace orvix
