// The biggest picture this 32-bit process converts, and beyond it a clean 0: squares of
// growing size until one fails, each made here as a PNG of zeros that is small on disk.
#include <cstdint>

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
