// Peak signal to noise ratio: how close a picture came back to its source, for the GIF tests
// and the benchmark's GIF table.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace testing_support {

// Of the red, green and blue channels of two pictures of the same size (0xAARRGGBB pixels), in
// decibels: infinite when they are the same.
inline double Psnr(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  double squares = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (int shift : {0, 8, 16}) {
      double d = double((a[i] >> shift) & 0xFF) - double((b[i] >> shift) & 0xFF);
      squares += d * d;
    }
  double mean = squares / (3.0 * static_cast<double>(a.size()));
  return mean == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mean);
}

}  // namespace testing_support
