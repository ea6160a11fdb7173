// Reads the BMP files of the captures byte by byte, independently of the engine: the fields of
// the fixed layout and each pixel as 0xRRGGBB, whatever the depth.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace capture_testing {

inline std::uint32_t U32(const std::string& b, size_t at) {
  std::uint32_t v = 0;
  if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
  return v;
}
inline std::uint16_t U16(const std::string& b, size_t at) {
  std::uint16_t v = 0;
  if (at + 2 <= b.size()) std::memcpy(&v, b.data() + at, 2);
  return v;
}

struct BmpFile {
  std::string bytes;
  explicit BmpFile(std::string b) : bytes(std::move(b)) {}

  std::uint16_t type() const { return U16(bytes, 0); }
  std::uint32_t fileSize() const { return U32(bytes, 2); }
  std::uint32_t reserved() const { return U32(bytes, 6); }
  std::uint32_t offBits() const { return U32(bytes, 10); }
  std::uint32_t infoSize() const { return U32(bytes, 14); }
  std::int32_t width() const { return static_cast<std::int32_t>(U32(bytes, 18)); }
  std::int32_t height() const { return static_cast<std::int32_t>(U32(bytes, 22)); }
  std::uint16_t planes() const { return U16(bytes, 26); }
  std::uint16_t bitCount() const { return U16(bytes, 28); }
  std::uint32_t compression() const { return U32(bytes, 30); }
  size_t rowSize() const { return (static_cast<size_t>(width()) * bitCount() + 31) / 32 * 4; }

  // (x, y) counted from the top left; rows are stored bottom row first.
  std::uint32_t rgb(int x, int y) const {
    size_t row = offBits() + rowSize() * static_cast<size_t>(height() - 1 - y);
    switch (bitCount()) {
      case 8: {
        auto index = static_cast<unsigned char>(bytes[row + x]);
        return U32(bytes, 54 + 4 * index) & 0xFFFFFF;
      }
      case 16: return FromMasks(U16(bytes, row + 2 * x), 0x7C00, 0x03E0, 0x001F);
      case 32: return FromMasks(U32(bytes, row + 4 * x), 0xFF0000, 0xFF00, 0xFF);
    }
    return 0xDEADBEEF;
  }

 private:
  // Masks come from the colour area when the file says BI_BITFIELDS; each channel is widened
  // to 8 bits by repeating its top bits, as the display does.
  std::uint32_t FromMasks(std::uint32_t v, std::uint32_t r, std::uint32_t g,
                          std::uint32_t b) const {
    if (compression() == 3) {
      r = U32(bytes, 54);
      g = U32(bytes, 58);
      b = U32(bytes, 62);
    }
    return Channel(v, r) << 16 | Channel(v, g) << 8 | Channel(v, b);
  }
  static std::uint32_t Channel(std::uint32_t v, std::uint32_t mask) {
    if (!mask) return 0;
    int bits = std::popcount(mask);
    std::uint32_t c = (v & mask) >> std::countr_zero(mask);
    if (bits >= 8) return c >> (bits - 8);
    std::uint32_t out = 0;
    for (int shift = 8 - bits; shift > -bits; shift -= bits)
      out |= shift >= 0 ? c << shift : c >> -shift;
    return out & 0xFF;
  }
};

}  // namespace capture_testing
