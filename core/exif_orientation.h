// The EXIF orientation (tag 0112h) read from a picture's own bytes, for the engines that read
// none from a JPEG. Only what holds it is read: a JPEG's markers up to its first scan, its
// first Exif block (APP1), and there, as in a TIFF file, the first directory (IFD0); every
// offset and count is checked against the block or the file, so damaged or hostile bytes give
// 0, never a read outside them.
#pragma once

#include <cstddef>
#include <string>

#include "core/picture_structure.h"
#include "export.h"

namespace orvix {

// 1 to 8 as the tag says; 0 when the bytes are no JPEG or TIFF, hold no tag, or hold one that
// is damaged (another type or count, a value outside 1 to 8).
ORVIX_INTERNAL_API int ExifOrientation(PictureBytes& bytes);
ORVIX_INTERNAL_API int ExifOrientation(const void* data, std::size_t size);
// As above for a file; 0 too when it cannot be opened.
ORVIX_INTERNAL_API int FileOrientation(const std::string& file);

}  // namespace orvix
