// LOADIMAGEFROMCLIPBOARD: bitmaps put there by other programs, Windows and X, shown in a control.
#include "clipboard_fixture.h"

using namespace clipboard_tests;
using testing_support::DecodeBytes;
using testing_support::LetterF;
using testing_support::Messages;
using testing_support::ShownMessage;

namespace {

using ClipboardImport = ClipboardTest;

Pixels Shown(host::Window* window) { return DecodeBytes(host::ControlPicture(window, Control)); }

TEST_F(ClipboardImport, ShowsABitmapPlacedByAnotherProgram) {
  std::string file = files / "letter.bmp";
  WritePicture(LetterF(), file);
  ASSERT_EQ(RunPeer("put \"" + file + "\""), 0);
  EXPECT_EQ(orvix->LOADIMAGEFROMCLIPBOARD(window, Control), 1);
  EXPECT_TRUE(SameColours(Shown(window), LetterF()));
  EXPECT_TRUE(Messages().empty());
  // Taking the picture leaves the clipboard as it was.
  EXPECT_TRUE(SameColours(PeerReadsTheClipboard(files / "dump.bmp"), LetterF()));
}

TEST_F(ClipboardImport, ShowsAPicturePlacedOnTheXClipboardByXclip) {
  std::string file = files / "letter.bmp";
  WritePicture(LetterF(), file);
  ASSERT_TRUE(XclipOffers(file)) << "xclip did not reach Wine's clipboard";
  EXPECT_EQ(orvix->LOADIMAGEFROMCLIPBOARD(window, Control), 1);
  EXPECT_TRUE(SameColours(Shown(window), LetterF()));
  // Owning the clipboard again takes the X selection back, which ends xclip.
  PutText("done");
}

TEST_F(ClipboardImport, WhatCopyToClipboardPutsThereComesBack) {
  std::string file = files / "letter.jpg";
  WritePicture(LetterF(), file);
  ASSERT_EQ(orvix->COPYTOCLIPBOARD(file), 1);
  EXPECT_EQ(orvix->LOADIMAGEFROMCLIPBOARD(window, Control), 1);
  EXPECT_TRUE(SameColours(Shown(window), testing_support::Decode(file)));
}

TEST_F(ClipboardImport, WithoutABitmapTheControlKeepsItsPicture) {
  std::string letter = files / "letter.bmp";
  WritePicture(LetterF(), letter);
  std::string before =
      WritePicture(testing_support::Decode(testing_support::FixturePath("green_3x2.png")),
                   files / "green.bmp");
  enum Content { Nothing, Text, Bitmap };
  // Only a clipboard held by another program says so: an empty one is no fault.
  const std::vector<ShownMessage> none,
      inUse{{"The clipboard is in use by another program", "", 0}};
  const struct {
    const char* name;
    Content content;
    int heldForMs;
    bool tempDirMissing;
    const std::vector<ShownMessage>& messages;
  } cases[] = {
      {"an empty clipboard", Nothing, 0, false, none},
      {"text only", Text, 0, false, none},
      {"a bitmap, but another program holds the clipboard", Bitmap, 1500, false, inUse},
      {"a bitmap, but no temporary directory to write it to", Bitmap, 0, true, none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host::PropSet(window, Control, host::prop::PictureBytes, before);
    if (c.content == Nothing) EmptyTheClipboard();
    if (c.content == Text) PutText("not a picture");
    if (c.content == Bitmap) {
      ASSERT_EQ(RunPeer("put \"" + letter + "\""), 0);
    }
    if (c.tempDirMissing) SetTempDir(temp / "missing\\");
    std::optional<PeerHolds> peer;
    if (c.heldForMs) {
      ASSERT_TRUE(peer.emplace(c.heldForMs).holding());
    }
    Messages().clear();

    EXPECT_EQ(orvix->LOADIMAGEFROMCLIPBOARD(window, Control), 0);
    EXPECT_EQ(host::ControlPicture(window, Control), before);
    EXPECT_EQ(Messages(), c.messages);
    SetTempDir(temp.path());
  }
}

TEST_F(ClipboardImport, WithoutTheEngineNothingIsTouched) {
  std::string file = files / "letter.bmp";
  WritePicture(LetterF(), file);
  ASSERT_EQ(RunPeer("put \"" + file + "\""), 0);
  std::string before = WritePicture(LetterF(), files / "before.bmp");
  host::PropSet(window, Control, host::prop::PictureBytes, before);
  ORVIX unbound;
  EXPECT_EQ(unbound.LOADIMAGEFROMCLIPBOARD(window, Control), 0);
  EXPECT_EQ(host::ControlPicture(window, Control), before);
}

}  // namespace
