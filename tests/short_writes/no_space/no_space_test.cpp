// Saves on a disk with no room at all: this program runs with every file limited to 0 bytes
// (wine_with_file_limit.sh with ORVIX_FILE_LIMIT_KB=0). Every save fails, leaves nothing, and none ends the process:
// this engine's TIFF encoder does when its first write fails.
#include "core/orvix.h"
#include "run_tool.h"
#include "support.h"

using testing_support::ScratchDir;

namespace {

TEST(NoSpace, EverySaveFailsAndLeavesNothing) {
  ORVIX* o = host::New<ORVIX>();
  ASSERT_EQ(o->ENGINELOADED, 1);
  ScratchDir dir;
  const std::string source = testing_support::FixturePath("letter_f.png");
  for (const char* format : {"bmp", "png", "jpg", "gif", "tif"}) {
    SCOPED_TRACE(format);
    EXPECT_EQ(o->CONVERTIMAGE(source, dir / (std::string("f.") + format)), 0);
    EXPECT_EQ(testing_support::ListFiles(dir.path(), "*.*").size(), 2u);  // "." and ".."
  }
  host::Dispose(o);
  // The tool's messages cannot be written here either: its exit code tells.
  EXPECT_EQ(tool_test::RunTool({"convert", source, dir / "t.tif"}).exitCode, tool_test::WriteFailed);
  EXPECT_FALSE(testing_support::FileExists(dir / "t.tif"));
}

}  // namespace
