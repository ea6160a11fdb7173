// A batch writes the same bytes for the same picture, on any number of workers and run after run.
#include <windows.h>

#include "run_tool.h"
#include "support.h"

using testing_support::FixturePath;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;
using namespace tool_test;

namespace {

// A 1-bit picture whose rows end part way through a byte: the bits after each row's last pixel
// come from the engine's buffers, and differed from file to file on several workers.
TEST(ToolRepeatable, OneBitPicturesGiveTheSameBytesOnAnyNumberOfWorkers) {
  ScratchDir in;
  const std::string picture = ReadFile(FixturePath("one_bit.png"));
  ASSERT_FALSE(picture.empty());
  for (int i = 0; i < 8; ++i)
    ASSERT_TRUE(WriteFile(in / ("p" + std::to_string(i) + ".png"), picture));
  std::string first;
  for (const char* jobs : {"4", "1", "4"}) {
    SCOPED_TRACE(std::string("-j ") + jobs);
    ScratchDir out;
    Outcome run = RunTool({"convert", "--to", "png", "-q", "-j", jobs, "--out", out.path(),
                           in.path()});
    ASSERT_EQ(run.exitCode, Success) << run.err;
    for (int i = 0; i < 8; ++i) {
      const std::string written = ReadFile(out / ("p" + std::to_string(i) + ".png"));
      ASSERT_FALSE(written.empty());
      if (first.empty()) first = written;
      EXPECT_EQ(written, first) << "p" << i;
    }
  }
}

}  // namespace
