// What the reliability suites share: the soak switch, the process's footprint (GDI slots,
// private memory, windows, temporary files), a temporary directory of the test's own, and a
// corpus of pictures in every format the engine writes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "core/orvix.h"
#include "support.h"

namespace reliability {

// ORVIX_SOAK=1 (./scripts/test.sh soak) asks for the long runs.
bool Soak();
int Repetitions(int quick, int soak);

// An engine-bound ORVIX for one test.
struct Orvix {
  ORVIX* o = host::New<ORVIX>();
  ~Orvix() { host::Dispose(o); }
  ORVIX* operator->() const { return o; }
  ORVIX& operator*() const { return *o; }
};

using testing_support::OwnTempDir;

// The windows of this process other than picture boxes (the STATIC children the library lays
// over controls), top-level and children.
int OwnWindows();

// What an operation may leave behind.
struct Footprint {
  long gdiFree;
  size_t privateBytes;
  int windows;
  std::vector<std::string> tempFiles;
};
Footprint Measure(const OwnTempDir& temp);

// A window of the test's own with image controls 1 (40 x 30), 2 (40 x 30) and 3 (20 x 20);
// closed when the object goes.
class Window {
 public:
  Window();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  host::Window* get() const { return w_; }

 private:
  host::Window* w_;
};

// Formats the engine writes, by extension.
inline const char* const Extensions[] = {".bmp", ".jpg", ".gif", ".tif", ".png"};

// A picture of many colours, without symmetry.
testing_support::Pixels Pattern(int width, int height);

}  // namespace reliability
