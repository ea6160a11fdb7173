// capture: the desktop, a window, its client area or a part of it, written in the format of
// the destination's extension.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "capi/orvix_c.h"
#include "cli.h"
#include "core/format_table.h"
#include "core/orvix.h"
#include "file_names.h"
#include "core/temp_files.h"
#include "core/write_failure.h"

namespace cli {

namespace {

// A window handle in decimal or 0x hexadecimal; 0 when the text is not one.
long ParseHandle(const std::string& text) {
  char* end = nullptr;
  unsigned long v = std::strtoul(text.c_str(), &end, 0);
  return end && *end == 0 ? static_cast<long>(v) : 0;
}

// The window in front, or 0 when none is: with no window active a system may name the
// desktop's own window (Wine does, on a desktop with no windows) or the shell's, whose capture
// would be the whole desktop, which has a command of its own.
long ForegroundWindow() {
  HWND front = GetForegroundWindow();
  if (front == GetDesktopWindow() || front == GetShellWindow()) return 0;
  return host::HandleNumber(front);
}

// Why a rectangle of the window's client area would capture none of the window: it lies outside
// the client area, or where no monitor shows it (the copy would be black); empty when some of
// it shows.
std::string ShowsNothing(HWND window, const long rect[4]) {
  RECT client{}, shown{};
  GetClientRect(window, &client);
  auto end = [](long from, long size) {
    return static_cast<LONG>(std::min<long long>(static_cast<long long>(from) + size, LONG_MAX));
  };
  RECT asked{rect[0], rect[1], end(rect[0], rect[2]), end(rect[1], rect[3])};
  if (!IntersectRect(&shown, &client, &asked))
    return "the rectangle lies outside the window's client area";
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&shown), 2);
  if (!MonitorFromRect(&shown, MONITOR_DEFAULTTONULL)) return "the rectangle lies off the screen";
  return {};
}

}  // namespace

int RunCapture(ORVIX& image, const Given& given) {
  const Command& me = Named("capture");
  const Args& args = given.operands;
  long window = 0;
  if (given.has("window") && !(window = ParseHandle(given.value("window"))))
    return Misuse(me, "--window needs a window handle");
  if (args.size() < 2) return Misuse(me, "capture takes what to capture and DST");
  const std::string& what = args[0];
  const std::string& file = args[1];
  long rect[4] = {};
  if (what == "rect") {
    if (args.size() != 6) return Misuse(me, "capture rect takes DST LEFT TOP WIDTH HEIGHT");
    for (int i = 0; i < 4; ++i) {
      char* end = nullptr;
      rect[i] = std::strtol(args[2 + i].c_str(), &end, 10);
      if (args[2 + i].empty() || *end) return Misuse(me, "not a number: " + args[2 + i]);
    }
  } else if (args.size() != 2 || (what != "desktop" && what != "window" && what != "client")) {
    return Misuse(me, "capture desktop|window|client|rect DST");
  }
  std::string_view mime = orvix::MimeTypeFor(file);
  if (mime.empty()) return Misuse(me, NoFormat(file));
  auto name = LibraryName(file);
  if (!name) {
    Complain(Unreachable(file));
    return WriteFailed;
  }
  if (what != "desktop") {
    if (!given.has("window") && !(window = ForegroundWindow())) {
      Complain("no window in the foreground to capture (name one with --window)");
      return Unreadable;
    }
    if (!IsWindow(reinterpret_cast<HWND>(window))) {
      Complain("no such window to capture");
      return Unreadable;
    }
  }
  if (what == "rect" && rect[2] > 0 && rect[3] > 0) {
    std::string why = ShowsNothing(reinterpret_cast<HWND>(window), rect);
    if (!why.empty()) {
      Complain(why + ": nothing to capture");
      return Unreadable;
    }
  }
  if (auto why = WhyNotWritable(file, *name)) {
    Complain(*why);
    return WriteFailed;
  }
  // The capture is a BMP in the display's depth; other formats are converted from it by the
  // library. A capture that captured nothing leaves an existing file as it was.
  const bool bmp = mime == "image/bmp";
  orvix::TempFile staged(bmp ? std::string() : orvix::ReserveTempName());
  if (!bmp && staged.empty()) {
    Complain("no temporary file for the capture");
    return WriteFailed;
  }
  // The reserved temporary file is there, empty, before the capture: its size tells.
  const std::string target = bmp ? *name : staged.name();
  WIN32_FILE_ATTRIBUTE_DATA before{}, after{};
  bool existed = bmp && GetFileAttributesExA(target.c_str(), GetFileExInfoStandard, &before);
  // A failure that the library has said why of needs no second message.
  const unsigned long reported = orvix::WriteFailuresReported();
  auto fails = [&](const std::string& message) {
    if (orvix::WriteFailuresReported() == reported) Complain(message);
    return WriteFailed;
  };
  if (what == "desktop") orvix_capture_desktop(&image, target.c_str());
  else if (what == "window") orvix_capture_window(&image, window, target.c_str());
  else if (what == "client") orvix_capture_client(&image, window, target.c_str());
  else orvix_capture_client_rect(&image, window, target.c_str(), rect[0], rect[1], rect[2], rect[3]);
  bool written = GetFileAttributesExA(target.c_str(), GetFileExInfoStandard, &after) &&
                 (!existed || CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime) != 0) &&
                 ((LONGLONG(after.nFileSizeHigh) << 32) | after.nFileSizeLow) > 1078;
  if (!written) return fails(file + ": nothing was captured");
  if (bmp) return Success;
  if (image.ENGINELOADED != 1) return NoEngine;
  if (image.CONVERTIMAGE(staged.name(), *name) == 1) return Success;
  return fails(file + ": the capture could not be written in that format");
}

}  // namespace cli
