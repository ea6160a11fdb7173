// The biggest picture this process converts, and beyond it a clean 0: squares of growing size
// until one fails, each made here as a PNG of zeros that is small on disk. A 32-bit process
// runs out of room; a 64-bit one reaches the engine's bound, 2^31 bytes at 32 bits a pixel
// (23170 x 23170), and no further.
#include <cstdint>
#include <vector>

#include "black_png.h"
#include "reliability.h"

using namespace reliability;
using testing_support::BlackPng;
using testing_support::ScratchDir;

namespace {

TEST(LargestPicture, ConvertsUpToALimitAndBeyondItGivesACleanZero) {
  if (!Soak()) GTEST_SKIP() << "pictures of gigabytes: only in the soak run (ORVIX_SOAK=1)";
  ScratchDir dir;
  OwnTempDir temp;
  Orvix o;
  ASSERT_EQ(o->ENGINELOADED, 1);
  // The small one proves the generator; 40000 x 40000 needs 6 GB at 32 bits a pixel. A 64-bit
  // process holds 4.2 GB at 23170 x 23170; past it the pictures are refused unread.
  ASSERT_FALSE(testing_support::Decode([&] {
    std::string f = dir / "check.png";
    testing_support::WriteFile(f, BlackPng(97));
    return f;
  }()).empty());
  uint32_t largest = 0;
  bool failed = false;
  const bool x64 = sizeof(void*) == 8;
  const std::vector<uint32_t> sides =
      x64 ? std::vector<uint32_t>{8000, 16000, 20000, 23000, 23170, 23171, 24000, 32000, 40000}
          : std::vector<uint32_t>{8000, 12000, 16000, 20000, 24000, 28000, 32000, 40000};
  for (uint32_t side : sides) {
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
  if (x64) {
    // The largest picture the library makes converts; one just past the engine's bound fails.
    EXPECT_GE(largest, 23000u);
    EXPECT_LT(largest, 23171u) << "23171 x 23171 is past 2^31 bytes at 32 bits a pixel";
  } else {
    EXPECT_GE(largest, 8000u);
    EXPECT_TRUE(failed) << "the 40000 x 40000 picture cannot fit in a 32-bit process";
  }
  testing_support::Messages().clear();
}

}  // namespace
