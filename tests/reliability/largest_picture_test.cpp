// The biggest picture this 32-bit process converts, and beyond it a clean 0: squares of
// growing size until one fails, each made here as a PNG of zeros that is small on disk.
#include <cstdint>

#include "reliability.h"

using namespace reliability;
using testing_support::ScratchDir;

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

// A black 8-bit gray PNG of side x side: every row is a filter byte and pixels, all zero, so
// the stream is one literal zero and then copies of 258 bytes at distance 1.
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

TEST(LargestPicture, ConvertsUpToALimitAndBeyondItGivesACleanZero) {
  if (!Soak()) GTEST_SKIP() << "pictures of gigabytes: only in the soak run (ORVIX_SOAK=1)";
  ScratchDir dir;
  OwnTempDir temp;
  Orvix o;
  ASSERT_EQ(o->ENGINELOADED, 1);
  // The small one proves the generator; 40000 x 40000 needs 6 GB at 32 bits a pixel.
  ASSERT_FALSE(testing_support::Decode([&] {
    std::string f = dir / "check.png";
    testing_support::WriteFile(f, BlackPng(97));
    return f;
  }()).empty());
  uint32_t largest = 0;
  bool failed = false;
  for (uint32_t side : {8000u, 12000u, 16000u, 20000u, 24000u, 28000u, 32000u, 40000u}) {
    SCOPED_TRACE(side);
    std::string stem = dir / ("black" + std::to_string(side));
    std::string source = stem + ".png", out = stem + ".jpg";
    ASSERT_TRUE(testing_support::WriteFile(source, BlackPng(side)));
    LONG result = o->CONVERTIMAGE(source, out);
    EXPECT_TRUE(result == 0 || result == 1);
    EXPECT_EQ(testing_support::FileExists(out), result == 1);
    if (result == 1) {
      EXPECT_FALSE(failed) << "a larger picture converted after a smaller one failed";
      largest = side;
    } else {
      failed = true;
    }
    DeleteFileA(out.c_str());
    DeleteFileA(source.c_str());
    EXPECT_EQ(temp.files(), std::vector<std::string>{});
  }
  RecordProperty("largest_side", static_cast<int>(largest));
  std::printf("largest square picture converted: %u x %u\n", largest, largest);
  EXPECT_GE(largest, 8000u);
  EXPECT_TRUE(failed) << "the 40000 x 40000 picture cannot fit in a 32-bit process";
  testing_support::Messages().clear();
}

}  // namespace
