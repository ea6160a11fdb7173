// What the clipboard tests share: a private temporary directory that must be empty after every
// call, a window with an image control, an object that counts its conversions, and the other
// programs on the clipboard (clipboard_peer.exe and xclip on the X side).
#pragma once

#include <string>
#include <vector>

#include "core/orvix.h"
#include "support.h"

namespace clipboard_tests {

using testing_support::Pixels;

constexpr int Control = 5;

// Records each conversion and what its destination was at the time, then converts.
class CountingOrvix : public ORVIX {
 public:
  struct Call {
    std::string source, destination;
    bool destinationWasEmptyFile;
  };
  std::vector<Call> calls;
  LONG CONVERTIMAGE(host::Str source, host::Str destination) override;
};

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Points TMP somewhere else for the rest of the test (a missing folder, say).
  void SetTempDir(const std::string& dir);
  // What lies in the private temporary directory: nothing, after any call.
  std::vector<std::string> TempFilesLeft() const;

  testing_support::ScratchDir files;  // the test's own pictures
  testing_support::OwnTempDir temp;   // TMP while the test runs
  host::Window* window = nullptr;
  CountingOrvix* orvix = nullptr;
};

// The clipboard as this process sees it.
void EmptyTheClipboard();
void PutText(const std::string& text);
std::string ClipboardText();  // empty when there is no CF_TEXT

// clipboard_peer.exe: another process. Returns its exit code, or -1 when it did not run.
int RunPeer(const std::string& arguments);
// The clipboard's bitmap as the other process reads it; empty when it has none.
Pixels PeerReadsTheClipboard(const std::string& scratchFile);

// Another process holding the clipboard open from construction for the given time.
class PeerHolds {
 public:
  explicit PeerHolds(int milliseconds);
  ~PeerHolds();  // waits for the peer to let go
  PeerHolds(const PeerHolds&) = delete;
  PeerHolds& operator=(const PeerHolds&) = delete;
  bool holding() const { return holding_; }

 private:
  void* process_ = nullptr;
  bool holding_ = false;
};

// Has xclip offer the BMP file as the X clipboard's image/bmp; true once Wine's clipboard
// offers a bitmap from it.
bool XclipOffers(const std::string& bmpFile);

// Pixels compared without alpha: a bitmap on the clipboard has none.
testing::AssertionResult SameColours(const Pixels& got, const Pixels& want);

// A picture written in the format of the file's extension; its bytes are returned.
std::string WritePicture(const Pixels& p, const std::string& file);

}  // namespace clipboard_tests
