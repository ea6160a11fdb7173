// The frame that runs the README's C++ and C blocks (see readme_blocks.py for the convention):
// each block is the body of a test of the fixture Readme, whose members are the names the
// blocks use.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "http_server.h"
#include "orvix.h"
#include "support.h"

class Readme : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // "http://example.com/NAME" in a block: an address of the frame's server that serves a picture.
  std::string WebAddress(const std::string& name);

  ORVIX* image = nullptr;       // every operation called on it must succeed
  // The current target, with image controls 1 to 10; 1 shows photo.png, and so does the
  // clipboard.
  host::Window* w = nullptr;
  host::Blob* blob = nullptr;   // the bytes of photo.png
  std::string bytesOfAPngFile;  // the same bytes
  HWND hwnd = nullptr;          // w's window handle, for the C blocks

 private:
  testing_support::OwnTempDir folder_;  // the current folder, and TMP: the library's files go there
  std::string previousFolder_;
  load_tests::HttpServer server_;
};
