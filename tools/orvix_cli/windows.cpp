// windows: the visible top-level windows, for capture --window.
#include <windows.h>

#include <cstdio>

#include "cli.h"
#include "file_names.h"

namespace cli {

namespace {

BOOL CALLBACK ListWindow(HWND window, LPARAM) {
  if (!IsWindowVisible(window)) return TRUE;
  RECT r{};
  GetWindowRect(window, &r);
  std::wstring title(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  title.resize(static_cast<std::size_t>(GetWindowTextW(window, title.data(),
                                                       static_cast<int>(title.size()))));
  std::printf("0x%08lx %5ld x %-5ld %s\n", static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(window)),
              r.right - r.left, r.bottom - r.top, Utf8(title).c_str());
  return TRUE;
}

}  // namespace

int RunWindows(ORVIX&, const Given& given) {
  if (!given.operands.empty()) return Misuse(Named("windows"), "windows takes no arguments");
  EnumWindows(ListWindow, 0);
  return Success;
}

}  // namespace cli
