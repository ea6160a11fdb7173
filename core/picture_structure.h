// The structure of a picture file, checked before the engine sees its bytes: damaged icons end
// the process inside the engine's decoder, so files whose structure is impossible never reach
// it, nor do files that would hold it for minutes. Only what can be checked cheaply is checked
// (icon directories and their embedded bitmaps, BMP headers, GIF and PNG headers and declared
// sizes, the records of metafiles, the markers and scans of JPEG, all against the file's size);
// other formats, and everything a decoder may still make sense of, pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include "base/handles.h"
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

// Bytes in memory.
class PictureMemory : public PictureBytes {
 public:
  PictureMemory(const void* data, std::size_t size)
      : data_(static_cast<const unsigned char*>(data)), size_(data ? size : 0) {}
  std::uint64_t size() const override { return size_; }
  bool Read(std::uint64_t offset, void* out, std::size_t n) override {
    if (offset > size_ || n > size_ - offset) return false;
    std::memcpy(out, data_ + offset, n);
    return true;
  }

 private:
  const unsigned char* data_;
  std::size_t size_;
};

// An open file's bytes, read through a window so that walking many small blocks costs few
// reads. The checks read forward, so that what is read from the file stays near its size.
class ORVIX_INTERNAL_API PictureFile : public PictureBytes {
 public:
  PictureFile(HANDLE file, std::uint64_t size) : file_(file), size_(size) {}
  std::uint64_t size() const override { return size_; }
  bool Read(std::uint64_t offset, void* out, std::size_t n) override;
  std::uint64_t bytesRead() const { return bytesRead_; }  // from the file, all refills together

 private:
  bool Fill(std::uint64_t offset);
  HANDLE file_;
  std::uint64_t size_;
  std::uint64_t start_ = 0, bytesRead_ = 0;
  std::vector<unsigned char> window_;
};

// A picture file opened to read its bytes, as the engine opens it (others may read and write it
// meanwhile); false when it cannot be opened or sized.
class ORVIX_INTERNAL_API OpenedPictureFile {
 public:
  explicit OpenedPictureFile(const std::string& name);
  explicit operator bool() const { return bytes_.has_value(); }
  PictureFile& bytes() { return *bytes_; }

 private:
  UniqueKernelHandle file_;
  std::optional<PictureFile> bytes_;
};

// False only when the bytes cannot be a picture of the format their signature names.
ORVIX_INTERNAL_API bool PossibleStructure(PictureBytes& bytes);
ORVIX_INTERNAL_API bool PossibleStructure(const void* data, std::size_t size);
// Whether the file's bytes pass check (by default, their structure). A file that cannot be
// opened passes: the engine gives its own answer for it.
ORVIX_INTERNAL_API bool PossiblePictureFile(const std::string& file,
                                            bool (*check)(PictureBytes&) = PossibleStructure);

}  // namespace orvix
