// What the loading tests share: a private temporary directory per test (so that parallel test
// processes never see each other's files), a bound ORVIX, a window and a report with image
// controls, and pictures made in code.
#pragma once

#include "core/orvix.h"
#include "support.h"

namespace load_tests {

using testing_support::Pixels;

constexpr int Feq = 5;  // the image control of the window and of the report

// A w x h picture: colour a, with a 2-pixel bar of colour b at the top (so flips show).
Pixels Picture(int w, int h, uint32_t a, uint32_t b);
std::string PngBytes(const Pixels& p);  // the picture as a PNG file's bytes
std::string BmpBytes(const Pixels& p);  // ... and as a BMP file's
bool SamePicture(const Pixels& a, const Pixels& b);

class LoadTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Files of the library's own making left in the temporary directory: dated BMPs, staging
  // files and parts of downloads. Every call must leave none.
  std::vector<std::string> Leftovers() const;
  std::string Temp(const std::string& name) const { return scratch_ / name; }
  Pixels WindowPicture() const;
  Pixels ReportPicture() const;

  testing_support::OwnTempDir scratch_;  // also TMP while the test runs
  ORVIX* orvix_ = nullptr;
  host::Window* window_ = nullptr;
  host::Report* report_ = nullptr;
};

}  // namespace load_tests
