// A BLOB past 2 GB on x64, as the C interface's conversion from memory stages one: its slices
// reach the bytes past 2 GB. The bytes are views of two sections, a few megabytes, but the BLOB
// copies them: 2 GB of memory, so this runs in the soak alone. (This Wine's engine reads no
// picture whose data lies past 2 GB of its file, BMP or TIFF, so a conversion cannot show it.)
#include <memory>

#include "reliability.h"

using namespace reliability;
using testing_support::ViewedBlock;

namespace {

TEST(LargeBlock, ABlobPast2GbIsSlicedWhole) {
#ifndef _WIN64
  GTEST_SKIP() << "a block past 2 GB does not fit a 32-bit process";
#else
  if (!Soak()) GTEST_SKIP() << "2 GB of memory: only in the soak run (ORVIX_SOAK=1)";
  constexpr std::size_t before = 2048;  // pieces of 1 MB of zeros: the text starts at 2 GB
  std::vector<int> layout(before, 0);
  layout.push_back(1);
  ViewedBlock bytes({"", "past 2 GB"}, layout);
  ASSERT_NE(bytes.data(), nullptr);
  const host::LONG_PTR start = before * ViewedBlock::Piece;
  std::unique_ptr<host::Blob, decltype(&host::DisposeBlob)> blob(
      host::NewBlob(host::Str(bytes.data(), static_cast<std::size_t>(start) + 16)),
      host::DisposeBlob);
  ASSERT_NE(blob, nullptr);
  EXPECT_EQ(host::PropGet(blob.get(), host::prop::BlobSize), std::to_string(start + 16));
  char got[9] = {};
  host::BlobSlice(blob.get(), start, start + 8, got);
  EXPECT_EQ(std::string(got, sizeof got), "past 2 GB");
#endif
}

}  // namespace
