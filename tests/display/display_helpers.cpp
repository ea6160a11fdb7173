#include "display_helpers.h"

#include <psapi.h>

#include <cstdlib>

namespace display_testing {

TestWindow::TestWindow(int width, int height)
    : w_(host::OpenWindow("Display test", 40, 40, width, height, host::Frame::Popup)) {
  host::Pump();
}

TestWindow::~TestWindow() { Close(); }

void TestWindow::Close() {
  if (!w_) return;
  host::CloseWindow(w_);
  w_ = nullptr;
}

void TestWindow::AddControl(int feq, int x, int y, int width, int height) {
  host::AddImage(w_, feq, x, y, width, height);
  host::Pump();
}

HWND TestWindow::client() const {
  return reinterpret_cast<HWND>(host::PropNumber(w_, 0, host::prop::ClientHandle));
}

HWND TestWindow::control(int feq) const { return GetDlgItem(client(), feq); }

std::vector<HWND> Boxes(HWND client) {
  std::vector<HWND> boxes;
  for (HWND h = GetWindow(client, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    char name[16] = {};
    GetClassNameA(h, name, sizeof name);
    if (lstrcmpiA(name, "STATIC") == 0) boxes.push_back(h);
  }
  return boxes;
}

RECT RectInParent(HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

namespace {
Pixels ReadBitmap(HDC dc, HBITMAP bitmap, int width, int height) {
  Pixels p;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;  // top row first
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  p.argb.resize(static_cast<size_t>(width) * height);
  if (GetDIBits(dc, bitmap, 0, height, p.argb.data(), &bi, DIB_RGB_COLORS) != height) return {};
  for (uint32_t& v : p.argb) v &= 0xFFFFFF;
  p.width = width;
  p.height = height;
  return p;
}
}  // namespace

Pixels BoxBitmap(HWND box) {
  auto bitmap = reinterpret_cast<HBITMAP>(SendMessageA(box, STM_GETIMAGE, IMAGE_BITMAP, 0));
  BITMAP bm{};
  if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm)) return {};
  HDC screen = GetDC(nullptr);
  Pixels p = ReadBitmap(screen, bitmap, bm.bmWidth, bm.bmHeight);
  ReleaseDC(nullptr, screen);
  return p;
}

Pixels Capture(HWND hwnd, int width, int height) {
  HDC source = GetWindowDC(hwnd);
  HDC memory = CreateCompatibleDC(source);
  HBITMAP bitmap = CreateCompatibleBitmap(source, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  Pixels p = ReadBitmap(memory, bitmap, width, height);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(hwnd, source);
  return p;
}

uint32_t Colour(int col, int row) {
  static const uint32_t palette[] = {0xFF0000, 0x00C000, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
                                     0x800000, 0x008080, 0x000080, 0xFF8000, 0x8000FF, 0x404040};
  return 0xFF000000u | palette[(row * 4 + col) % 12];
}

Pixels Blocks(int width, int height, int cols, int rows, int hole) {
  Pixels p;
  p.width = width;
  p.height = height;
  p.argb.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int i = x * cols / width, j = y * rows / height;
      p.argb[static_cast<size_t>(y) * width + x] = j * cols + i == hole ? 0 : Colour(i, j);
    }
  return p;
}

uint32_t SystemRgb(int index) {
  COLORREF c = GetSysColor(index);
  return (uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) | GetBValue(c);
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
        tolerance)
      return false;
  return true;
}

long FreeGdiSlots() {
  std::vector<HBITMAP> made;
  made.reserve(70000);
  while (HBITMAP b = CreateBitmap(1, 1, 1, 1, nullptr)) made.push_back(b);
  for (HBITMAP b : made) DeleteObject(b);
  return static_cast<long>(made.size());
}

size_t PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(),
                       reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
  return counters.PrivateUsage;
}

}  // namespace display_testing
