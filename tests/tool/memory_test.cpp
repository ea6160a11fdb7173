// Pictures of a batch that a 32-bit process cannot all hold at once, and one that no process
// can hold at all.
#include <windows.h>

#include "black_png.h"
#include "run_tool.h"
#include "support.h"

using testing_support::BlackPng;
using testing_support::Encode;
using testing_support::FileExists;
using testing_support::Pixels;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;
using namespace tool_test;

namespace {

// Eight of 8000 x 6000 hold about 340 MB each while they are resized: 2.7 GB at once, more
// than the process has room for beside the engine.
TEST(ToolMemory, WorkersShareTheMemoryAndGiveWhatOneGives) {
  ScratchDir in;
  {
    Pixels p{8000, 6000, std::vector<uint32_t>(8000u * 6000u)};
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        p.argb[static_cast<size_t>(y) * p.width + x] =
            0xFF000000u | (x * 255 / p.width) << 16 | (y * 255 / p.height) << 8 | ((x ^ y) & 0xFF);
    ASSERT_TRUE(Encode(p, in / "p0.jpg"));
  }
  for (int i = 1; i < 8; ++i)
    ASSERT_TRUE(CopyFileA((in / "p0.jpg").c_str(), (in / ("p" + std::to_string(i) + ".jpg")).c_str(), TRUE));
  std::vector<std::string> written[2];
  int k = 0;
  for (const char* jobs : {"1", "8"}) {
    SCOPED_TRACE(jobs);
    ScratchDir out;
    Outcome r = RunTool({"convert", "-q", "--to", "jpg", "--resize", "256x256", "-j", jobs,
                         "--out", out.path(), in.path()});
    EXPECT_EQ(r.exitCode, Success) << r.err;
    EXPECT_EQ(r.err, "");
    for (int i = 0; i < 8; ++i) {
      std::string file = out / ("p" + std::to_string(i) + ".jpg");
      EXPECT_TRUE(FileExists(file)) << file;
      written[k].push_back(ReadFile(file));
    }
    ++k;
  }
  for (int i = 0; i < 8; ++i) {
    EXPECT_FALSE(written[0][i].empty()) << "p" << i;
    EXPECT_TRUE(written[1][i] == written[0][i]) << "p" << i << ": other bytes with 8 workers";
  }
}

// 30000 x 30000 decodes to 3.6 GB at 32 bits a pixel: more than a 32-bit process has room
// for, and past the engine's 2^31 bytes in a 64-bit one, whatever the machine's memory.
TEST(ToolMemory, APictureTooLargeEvenAloneSaysSoWithItsOwnCode) {
  ScratchDir dir;
  ASSERT_TRUE(WriteFile(dir / "huge.png", BlackPng(30000)));
  ASSERT_TRUE(Encode(Pixels{2, 2, {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu}},
                     dir / "small.png"));
  const struct {
    const char* label;
    std::vector<std::string> args;
  } rows[] = {
      {"one picture", {"convert", "--resize", "256x256", dir / "huge.png", dir / "huge.jpg"}},
      {"in a batch beside a small one",
       {"convert", "-q", "--to", "jpg", "--resize", "256x256", "-j", "8", "--out", dir / "out",
        dir / "huge.png", dir / "small.png"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    Outcome r = RunTool(row.args);
    EXPECT_EQ(r.exitCode, NoMemory) << r.err;
    EXPECT_TRUE(Contains(r.err, "huge.png: not enough memory for 30000x30000")) << r.err;
    EXPECT_FALSE(Contains(r.err, "cannot be written")) << r.err;
  }
  EXPECT_FALSE(FileExists(dir / "huge.jpg"));
  EXPECT_TRUE(FileExists(dir / "out\\small.jpg"));
}

}  // namespace
