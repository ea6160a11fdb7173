// The structure of a picture file, checked before the engine sees its bytes: damaged icons end
// the process inside the engine's decoder, so files whose structure is impossible never reach
// it. Only what can be checked cheaply is checked (icon directories and their embedded
// bitmaps, BMP headers, GIF and PNG headers and declared sizes, the records of metafiles, all
// against the file's size); other formats, and everything a decoder may still make sense of,
// pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "export.h"

namespace orvix {

// Bytes of a picture, wherever they are.
class PictureBytes {
 public:
  virtual ~PictureBytes() = default;
  virtual std::uint64_t size() const = 0;
  // Copies n bytes from offset into out; false when they are not all there.
  virtual bool Read(std::uint64_t offset, void* out, std::size_t n) = 0;
};

// False only when the bytes cannot be a picture of the format their signature names.
ORVIX_INTERNAL_API bool PossibleStructure(PictureBytes& bytes);
ORVIX_INTERNAL_API bool PossibleStructure(const void* data, std::size_t size);
// A file that cannot be opened passes: the engine gives its own answer for it.
ORVIX_INTERNAL_API bool PossiblePictureFile(const std::string& file);

}  // namespace orvix
