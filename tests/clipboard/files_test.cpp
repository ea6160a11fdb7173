// Files of the user's that carry names the library might use: left exactly as they were.
#include <windows.h>

#include "clipboard_fixture.h"

using namespace clipboard_tests;
using testing_support::LetterF;
using testing_support::ReadFile;

namespace {

class UsersFiles : public ClipboardTest {
 protected:
  void SetUp() override {
    ClipboardTest::SetUp();
    GetCurrentDirectoryA(sizeof savedDir_, savedDir_);
    ASSERT_TRUE(SetCurrentDirectoryA(current.path().c_str()));
  }
  void TearDown() override {
    SetCurrentDirectoryA(savedDir_);
    ClipboardTest::TearDown();
  }
  testing_support::ScratchDir current;

 private:
  char savedDir_[MAX_PATH] = {};
};

TEST_F(UsersFiles, InTheCurrentDirectoryAreNeitherUsedNorRemoved) {
  // Real pictures, so that loading one by mistake would put it on the clipboard or the control.
  Pixels green = testing_support::Decode(testing_support::FixturePath("green_3x2.png"));
  std::string saved = WritePicture(green, current / "saved__0.bmp");
  std::string svcv = WritePicture(green, current / "__svcv.bmp");
  std::string letter = files / "letter.png";
  WritePicture(LetterF(), letter);

  EXPECT_EQ(orvix->COPYTOCLIPBOARD(letter), 1);
  EXPECT_TRUE(SameColours(PeerReadsTheClipboard(files / "dump.bmp"), LetterF()));
  EXPECT_EQ(orvix->LOADIMAGEFROMCLIPBOARD(window, Control), 1);
  EXPECT_TRUE(SameColours(testing_support::DecodeBytes(host::ControlPicture(window, Control)),
                          LetterF()));
  // A conversion that writes nothing does not fall back on the file of the old fixed name.
  EXPECT_EQ(orvix->COPYTOCLIPBOARD(files / "missing.png"), 0);
  EXPECT_TRUE(SameColours(PeerReadsTheClipboard(files / "dump.bmp"), LetterF()));
  // Named by the caller, it is the caller's picture: loaded, and left where it is.
  EXPECT_EQ(orvix->COPYTOCLIPBOARD("__svcv.bmp"), 1);
  EXPECT_TRUE(SameColours(PeerReadsTheClipboard(files / "dump.bmp"), green));

  EXPECT_EQ(ReadFile(current / "saved__0.bmp"), saved);
  EXPECT_EQ(ReadFile(current / "__svcv.bmp"), svcv);
  std::vector<std::string> names = testing_support::ListFiles(current.path(), "*.*");
  std::erase_if(names, [](const std::string& n) { return n == "." || n == ".."; });
  EXPECT_EQ(names.size(), 2u);
}

}  // namespace
