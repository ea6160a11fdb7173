// The format table: a destination file name's extension selects the MIME type of its encoder.
#pragma once

#include <string_view>

#include "export.h"
#include "hostrt.h"

namespace orvix {

// The MIME type for the name's extension (".BMP", ".JPG", ".JPEG", ".PNG", ".TIFF", ".TIF",
// ".GIF" in any case, taken from the last dot of the last path element), or empty; empty too for
// a name that holds a NUL.
ORVIX_INTERNAL_API std::string_view MimeTypeFor(host::Str fileName);

// As MimeTypeFor, but an extension outside the table shows "Invalid Format!".
std::string_view LookUpFormat(host::Str destination);

}  // namespace orvix
