// The canvas bound at the edges of its arithmetic: sides whose product wraps in 32 or 64 bits
// must not pass as small pictures.
#include "core/canvas_limit.h"

#include <gtest/gtest.h>

namespace {

TEST(CanvasLimit, SidesAndProductsAtTheEdges) {
  // The largest picture: 16000 x 16000 in a 32-bit process, 23000 x 23000 in a 64-bit one.
  const bool x64 = sizeof(void*) == 8;
  const long long side = x64 ? 23000 : 16000;
  const struct {
    long long width, height;
    bool fits;
  } rows[] = {
      {1, 1, true},
      {side, side, true},                  // the largest picture the process holds
      {side + 1, side, false},             // one column more
      {side, side + 1, false},
      {16001, 16000, x64},                 // past the 32-bit process's picture only
      {23171, 23171, false},               // past 2^31 bytes at 4 a pixel: the engine refuses it
      {16'777'216, 15, true},              // the longest side
      {1, 16'777'216, true},
      {16'777'217, 1, false},
      {256'000'000, 1, false},             // the largest picture's pixels in one row
      {65536, 65536, false},               // 2^32 pixels: 0 in 32 bits
      {32768, 32768, false},               // 2^32 bytes at 4 a pixel
      {4'294'967'296, 4'294'967'296, false},  // 2^64: 0 in 64 bits
      {2'147'483'648, 1, false},           // a side past INT
      {0, 16000, false},
      {16000, 0, false},
      {-1, -1, false},                     // a negative product would pass a plain comparison
      {-16000, 16000, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.width << " x " << row.height);
    EXPECT_EQ(orvix::CanvasFits(row.width, row.height), row.fits);
  }
}

}  // namespace
