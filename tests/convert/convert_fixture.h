// What the conversion tests share: a bound object, a temporary directory of the test's own (so
// that staged files of parallel tests never mix), counted engine scopes, and picture helpers.
#pragma once

#include <string>
#include <vector>

#include "core/engine.h"
#include "core/orvix.h"
#include "support.h"

namespace convert_testing {

using testing_support::Decode;
using testing_support::Encode;
using testing_support::FileExists;
using testing_support::LetterF;
using testing_support::Messages;
using testing_support::Pixels;
using testing_support::ReadFile;
using testing_support::ShownMessage;
using testing_support::WriteFile;

// Every test starts with a constructed ORVIX, no messages, TMP pointing at a fresh folder, and
// GdiplusStartup/GdiplusShutdown counted. After the test: as many shutdowns as startups and no
// staged file left in that folder.
class ConvertTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Counts the engine scopes from here on; again after constructing another object, whose
  // construction fills the engine table afresh.
  void CountScopes();
  int scopesOpened() const;

  // The folder the library sees as its temporary directory during the test.
  const std::string& tempDir() const { return temp_.path(); }
  // Files in the scratch folder, sorted.
  std::vector<std::string> scratchFiles() const;
  std::vector<std::string> stagedFiles() const;

  testing_support::ScratchDir scratch_;
  ORVIX* o_ = nullptr;

 private:
  testing_support::OwnTempDir temp_;
};

// The leading bytes of a file in each format the library writes.
enum class Format { Bmp, Jpeg, Png, Tiff, Gif };
const char* Name(Format f);
bool HasSignature(const std::string& bytes, Format f);

// A w x h picture of many colours, fully opaque, without symmetry.
Pixels Pattern(int width, int height);
// Each pixel of the picture as a block of n x n.
Pixels Scaled(const Pixels& p, int n);
// A picture of one row.
Pixels Row(const std::vector<uint32_t>& argb);
// The letter F as a BMP of 1, 4 or 8 bits with a two-colour palette: a picture that loads as
// indexed.
std::string LetterFIndexedBmp(int bits = 8);

// Largest difference of one channel between two pixels.
int ChannelDistance(uint32_t a, uint32_t b);

// An image control on a window of its own, for the sources that name a control.
class ControlWindow {
 public:
  ControlWindow();
  ~ControlWindow();
  ControlWindow(const ControlWindow&) = delete;
  ControlWindow& operator=(const ControlWindow&) = delete;
  host::Window* get() const { return window_; }

 private:
  host::Window* window_;
};

}  // namespace convert_testing
