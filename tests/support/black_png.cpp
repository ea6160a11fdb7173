#include "black_png.h"

#include <vector>

namespace testing_support {

namespace {

// Bits of a deflate stream, least significant first; Huffman codes are given most significant
// bit first, as the format stores them.
class BitWriter {
 public:
  void Bits(uint32_t value, int n) {
    for (int i = 0; i < n; ++i) Bit((value >> i) & 1);
  }
  void Code(uint32_t code, int n) {
    for (int i = n - 1; i >= 0; --i) Bit((code >> i) & 1);
  }
  std::string Finish() {
    if (used_) out_.push_back(static_cast<char>(byte_));
    return std::move(out_);
  }

 private:
  void Bit(uint32_t b) {
    byte_ |= b << used_;
    if (++used_ == 8) out_.push_back(static_cast<char>(byte_)), byte_ = 0, used_ = 0;
  }
  std::string out_;
  uint32_t byte_ = 0;
  int used_ = 0;
};

uint32_t Crc32(const std::string& s) {
  static const auto table = [] {
    std::vector<uint32_t> t(256);
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : s) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return ~c;
}

std::string BE32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

std::string Chunk(const std::string& type, const std::string& data) {
  return BE32(static_cast<uint32_t>(data.size())) + type + data + BE32(Crc32(type + data));
}

}  // namespace

// Every row is a filter byte and pixels, all zero, so the stream is one literal zero and then
// copies of 258 bytes at distance 1.
std::string BlackPng(uint32_t side) {
  const uint64_t total = uint64_t{side} * (side + 1);
  BitWriter w;
  w.Bits(1, 1);  // the last block
  w.Bits(1, 2);  // fixed codes
  w.Code(0x30, 8);  // literal 0
  uint64_t left = total - 1;
  for (; left >= 258; left -= 258) {
    w.Code(0xC5, 8);  // length 258 (code 285)
    w.Code(0, 5);     // distance 1
  }
  for (; left > 0; --left) w.Code(0x30, 8);
  w.Code(0, 7);  // end of block
  const uint32_t adler = static_cast<uint32_t>(total % 65521) << 16 | 1;
  std::string zlib = std::string("\x78\x01", 2) + w.Finish() + BE32(adler);
  std::string header = BE32(side) + BE32(side) + std::string("\x08\x00\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1A\n", 8) + Chunk("IHDR", header) + Chunk("IDAT", zlib) +
         Chunk("IEND", "");
}

}  // namespace testing_support
