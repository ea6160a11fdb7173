// The commands. Each checks what it can before the library is called, so that its exit code
// says which side failed: the arguments, the source or the destination.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "capi/orvix_c.h"
#include "cli.h"
#include "core/format_table.h"
#include "core/orvix.h"
#include "picture_info.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

bool Exists(const std::string& file) {
  return GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Whether the file can be written (made, or replaced), checked without changing it.
bool Writable(const std::string& file) {
  bool existed = Exists(file);
  HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         existed ? OPEN_EXISTING : CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  if (!existed) DeleteFileA(file.c_str());
  return true;
}

LONGLONG FileSize(const std::string& file) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (LONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The checks of one conversion, in the order that decides its exit code.
int CheckConversion(const std::string& source, const std::string& destination) {
  if (orvix::MimeTypeFor(destination).empty()) {
    Complain(destination + ": no format the library writes (bmp, jpg, jpeg, png, tif, tiff, gif)");
    return BadArguments;
  }
  if (!Inspect(source)) {
    Complain(source + ": " + (Exists(source) ? "not a picture the engine reads" : "no such file"));
    return Unreadable;
  }
  if (!Writable(destination)) {
    Complain(destination + ": cannot be written");
    return WriteFailed;
  }
  return Success;
}

int Convert(ORVIX& image, const std::string& source, const std::string& destination, bool gray) {
  if (int code = CheckConversion(source, destination)) return code;
  LONG done = gray ? image.CONVERTTOGRAYSCALEIMAGE(source, destination)
                   : image.CONVERTIMAGE(source, destination);
  if (done == 1) return Success;
  Complain(destination + ": the conversion wrote nothing");
  return WriteFailed;
}

const Command& Named(const char* name) {
  for (const Command& c : Commands())
    if (std::strcmp(c.name, name) == 0) return c;
  std::abort();
}

// Picture files of a folder: the endings the engine reads.
bool LooksLikePicture(const fs::path& p) {
  static constexpr const char* endings[] = {".bmp", ".dib", ".jpg", ".jpeg", ".jpe", ".png",
                                            ".gif", ".tif", ".tiff", ".ico",  ".emf", ".wmf"};
  std::string e = p.extension().string();
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return std::tolower(c); });
  return std::any_of(std::begin(endings), std::end(endings), [&](const char* x) { return e == x; });
}

// convert --to FORMAT [--gray] [--out DIR] FILE_OR_DIR...
int Batch(ORVIX& image, const Args& args) {
  const Command& me = Named("convert");
  std::string format, out = ".";
  bool gray = false;
  std::vector<fs::path> inputs;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--to" || a == "--out") {
      if (i + 1 == args.size()) return Misuse(me, a + " needs a value");
      (a == "--to" ? format : out) = args[++i];
    } else if (a == "--gray") {
      gray = true;
    } else if (a.rfind("--", 0) == 0) {
      return Misuse(me, "unknown option " + a);
    } else {
      inputs.emplace_back(a);
    }
  }
  if (format.empty()) return Misuse(me, "--to needs a format");
  if (!format.empty() && format[0] == '.') format.erase(0, 1);
  if (orvix::MimeTypeFor("x." + format).empty())
    return Misuse(me, "no format the library writes: " + format);
  if (inputs.empty()) return Misuse(me, "no pictures named");
  std::error_code ec;
  if (!fs::is_directory(out, ec)) {
    Complain(out + ": no such folder");
    return WriteFailed;
  }

  std::vector<fs::path> files;
  int worst = Success;
  for (const fs::path& input : inputs) {
    if (fs::is_directory(input, ec)) {
      std::vector<fs::path> found;
      for (const auto& entry : fs::directory_iterator(input, ec))
        if (entry.is_regular_file(ec) && LooksLikePicture(entry.path())) found.push_back(entry.path());
      std::sort(found.begin(), found.end());
      files.insert(files.end(), found.begin(), found.end());
    } else {
      files.push_back(input);
    }
  }
  DWORD mode;
  bool console = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
  std::size_t converted = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string destination = (fs::path(out) / files[i].stem()).string() + "." + format;
    // On a console the progress line is rewritten in place; in a pipe each file gets a line.
    std::printf("%s[%zu/%zu] %s -> %s%s", console ? "\r" : "", i + 1, files.size(),
                files[i].string().c_str(), destination.c_str(), console ? "\x1b[K" : "\n");
    std::fflush(stdout);
    int code = Convert(image, files[i].string(), destination, gray);
    if (code == Success) ++converted;
    worst = std::max(worst, code);
  }
  std::printf("%sconverted %zu of %zu\n", console ? "\n" : "", converted, files.size());
  return worst;
}

int RunConvert(ORVIX& image, const Args& args) {
  if (std::find(args.begin(), args.end(), "--to") != args.end()) return Batch(image, args);
  if (args.size() != 2) return Misuse(Named("convert"), "convert takes SRC and DST");
  return Convert(image, args[0], args[1], false);
}

int RunGray(ORVIX& image, const Args& args) {
  if (args.size() != 2) return Misuse(Named("gray"), "gray takes SRC and DST");
  return Convert(image, args[0], args[1], true);
}

// A window handle in decimal or 0x hexadecimal; 0 when the text is not one.
long ParseHandle(const std::string& text) {
  char* end = nullptr;
  unsigned long v = std::strtoul(text.c_str(), &end, 0);
  return end && *end == 0 ? static_cast<long>(v) : 0;
}

int RunCapture(ORVIX& image, const Args& all) {
  const Command& me = Named("capture");
  Args args;
  long window = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] == "--window") {
      if (i + 1 == all.size() || !(window = ParseHandle(all[++i])))
        return Misuse(me, "--window needs a window handle");
    } else {
      args.push_back(all[i]);
    }
  }
  if (args.size() < 2) return Misuse(me, "capture takes what to capture and DST");
  const std::string& what = args[0];
  const std::string& file = args[1];
  long rect[4] = {};
  if (what == "rect") {
    if (args.size() != 6) return Misuse(me, "capture rect takes DST LEFT TOP WIDTH HEIGHT");
    for (int i = 0; i < 4; ++i) {
      char* end = nullptr;
      rect[i] = std::strtol(args[2 + i].c_str(), &end, 10);
      if (*end) return Misuse(me, "not a number: " + args[2 + i]);
    }
  } else if (args.size() != 2 || (what != "desktop" && what != "window" && what != "client")) {
    return Misuse(me, "capture desktop|window|client|rect DST");
  }
  if (what != "desktop") {
    if (!window) window = reinterpret_cast<long>(GetForegroundWindow());
    if (!window || !IsWindow(reinterpret_cast<HWND>(window))) {
      Complain("no such window to capture");
      return Unreadable;
    }
  }
  if (!Writable(file)) {
    Complain(file + ": cannot be written");
    return WriteFailed;
  }
  // A capture that captured nothing leaves an existing file as it was: it succeeded when the
  // file is new or was written again.
  WIN32_FILE_ATTRIBUTE_DATA before{};
  bool existed = GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &before) != 0;
  if (what == "desktop") orvix_capture_desktop(&image, file.c_str());
  else if (what == "window") orvix_capture_window(&image, window, file.c_str());
  else if (what == "client") orvix_capture_client(&image, window, file.c_str());
  else orvix_capture_client_rect(&image, window, file.c_str(), rect[0], rect[1], rect[2], rect[3]);
  WIN32_FILE_ATTRIBUTE_DATA after{};
  bool written = GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &after) &&
                 (!existed || CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime) != 0);
  if (written && FileSize(file) > 1078) return Success;
  Complain(file + ": nothing was captured");
  return WriteFailed;
}

int RunResource(ORVIX& image, const Args& args) {
  const Command& me = Named("resource");
  if (args.size() < 3 || args.size() > 4 || args[0] != "save")
    return Misuse(me, "resource save NAME DST [LIBRARY]");
  const std::string &name = args[1], &file = args[2];
  if (orvix::MimeTypeFor(file).empty())
    return Misuse(me, file + ": no format the library writes (bmp, jpg, jpeg, png, tif, tiff, gif)");
  if (args.size() == 4 && !Exists(args[3])) {
    Complain(args[3] + ": no such file");
    return Unreadable;
  }
  if (!Writable(file)) {
    Complain(file + ": cannot be written");
    return WriteFailed;
  }
  LONG done = args.size() == 4 ? image.SAVERESOURCETOFILE(name, file, args[3])
                               : image.SAVERESOURCETOFILE(name, file);
  if (done == 1) return Success;
  Complain(name + ": no such picture resource");
  return Unreadable;
}

int RunClip(ORVIX& image, const Args& args) {
  const Command& me = Named("clip");
  if (args.size() != 2 || (args[0] != "copy" && args[0] != "paste"))
    return Misuse(me, "clip copy FILE | clip paste DST");
  const std::string& file = args[1];
  if (args[0] == "copy") {
    if (!Inspect(file)) {
      Complain(file + ": " + (Exists(file) ? "not a picture the engine reads" : "no such file"));
      return Unreadable;
    }
    // Through the C interface, which lends the clipboard an owner window: the tool has none.
    if (orvix_copy_to_clipboard(&image, file.c_str()) == 1) return Success;
    Complain("the clipboard could not be written");
    return WriteFailed;
  }
  if (orvix::MimeTypeFor(file).empty())
    return Misuse(me, file + ": no format the library writes (bmp, jpg, jpeg, png, tif, tiff, gif)");
  if (!Writable(file)) {
    Complain(file + ": cannot be written");
    return WriteFailed;
  }
  if (!IsClipboardFormatAvailable(CF_BITMAP)) {
    Complain("the clipboard holds no picture");
    return Unreadable;
  }
  if (orvix_paste_from_clipboard(&image, file.c_str()) == 1) return Success;
  Complain(file + ": the paste wrote nothing");
  return WriteFailed;
}

int RunInfo(ORVIX&, const Args& args) {
  if (args.empty()) return Misuse(Named("info"), "info takes one or more files");
  int worst = Success;
  for (const std::string& file : args) {
    auto info = Inspect(file);
    if (!info) {
      Complain(file + ": " + (Exists(file) ? "not a picture the engine reads" : "no such file"));
      worst = Unreadable;
      continue;
    }
    std::printf("%s: %s, %u x %u, %s\n", file.c_str(), info->format.c_str(), info->width,
                info->height, info->pixelFormat.c_str());
  }
  return worst;
}

}  // namespace

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"convert",
       "orvix convert SRC DST\n"
       "       orvix convert --to FORMAT [--gray] [--out DIR] FILE_OR_DIR...",
       "Writes the picture SRC as DST, in the format of DST's extension (bmp, jpg, jpeg, png,\n"
       "tif, tiff, gif). With --to, converts every named file and every picture file of every\n"
       "named folder to FORMAT into DIR (default: the current folder), with a progress line;\n"
       "--gray turns them to gray as well.",
       RunConvert, true},
      {"gray", "orvix gray SRC DST",
       "Writes the picture SRC in gray as DST, in the format of DST's extension.", RunGray, true},
      {"capture",
       "orvix capture desktop|window|client DST.bmp [--window HANDLE]\n"
       "       orvix capture rect DST.bmp LEFT TOP WIDTH HEIGHT [--window HANDLE]",
       "Captures the desktop, a window with its frame, its client area, or a rectangle of the\n"
       "client area (in pixels) to a BMP file in the display's colour depth. HANDLE is a window\n"
       "handle in decimal or 0x hexadecimal; without it the foreground window is taken.",
       RunCapture, false},
      {"resource", "orvix resource save NAME DST [LIBRARY]",
       "Writes the picture resource NAME (type 0; #N for a numbered one) of LIBRARY, a DLL read\n"
       "as data, or of this program, as DST in the format of DST's extension.",
       RunResource, true},
      {"clip", "orvix clip copy FILE | orvix clip paste DST",
       "copy puts the picture FILE on the clipboard as a bitmap; paste writes the bitmap on the\n"
       "clipboard as DST in the format of DST's extension.",
       RunClip, true},
      {"info", "orvix info FILE...",
       "Shows each picture's format, size and pixel format as the imaging engine reads them.",
       RunInfo, false},
  };
  return commands;
}

}  // namespace cli
