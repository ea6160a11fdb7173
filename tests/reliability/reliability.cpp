#include "reliability.h"

#include <algorithm>
#include <cstdlib>

namespace reliability {

bool Soak() {
  char value[8];
  DWORD n = GetEnvironmentVariableA("ORVIX_SOAK", value, sizeof value);
  return n > 0 && n < sizeof value && std::string(value, n) != "0";
}

int Repetitions(int quick, int soak) { return Soak() ? soak : quick; }

namespace {

BOOL CALLBACK CountChild(HWND hwnd, LPARAM count) {
  char name[16] = {};
  GetClassNameA(hwnd, name, sizeof name);
  if (lstrcmpiA(name, "Static") != 0) ++*reinterpret_cast<int*>(count);
  return TRUE;
}

BOOL CALLBACK CountTopLevel(HWND hwnd, LPARAM count) {
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  if (process != GetCurrentProcessId()) return TRUE;
  ++*reinterpret_cast<int*>(count);
  EnumChildWindows(hwnd, CountChild, count);
  return TRUE;
}

}  // namespace

int OwnWindows() {
  int count = 0;
  EnumWindows(CountTopLevel, reinterpret_cast<LPARAM>(&count));
  return count;
}

Footprint Measure(const OwnTempDir& temp) {
  host::Pump();
  return {testing_support::FreeGdiSlots(), testing_support::PrivateBytes(), OwnWindows(),
          temp.files()};
}

Window::Window() : w_(host::OpenWindow("Reliability", 30, 30, 160, 120, host::Frame::Popup)) {
  host::AddImage(w_, 1, 0, 0, 40, 30);
  host::AddImage(w_, 2, 50, 0, 40, 30);
  host::AddImage(w_, 3, 100, 0, 20, 20);
  host::Pump();
}

Window::~Window() {
  host::CloseWindow(w_);
  host::Pump();
}

testing_support::Pixels Pattern(int width, int height) {
  testing_support::Pixels p;
  p.width = width;
  p.height = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p.argb.push_back(0xFF000000u | ((x * 5 + y) & 0xFF) << 16 | ((y * 7) & 0xFF) << 8 |
                       ((x * y) & 0xFF));
  return p;
}

}  // namespace reliability
