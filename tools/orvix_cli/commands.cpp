// The commands besides the conversions, and the table of every command with its options, help
// and examples. Each checks what it can before the library is called, so that its exit code
// says which side failed: the arguments, the source or the destination.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "capi/orvix_c.h"
#include "cli.h"
#include "core/format_table.h"
#include "base/handles.h"
#include "core/orvix.h"
#include "file_names.h"
#include "core/temp_files.h"

namespace cli {

namespace {

// Whether the file can be written (made, or replaced), checked without changing it.
bool Writable(const std::string& file) {
  std::wstring name = Wide(file);
  bool existed = Exists(file);
  HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         existed ? OPEN_EXISTING : CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  if (!existed) DeleteFileW(name.c_str());
  return true;
}

// A window handle in decimal or 0x hexadecimal; 0 when the text is not one.
long ParseHandle(const std::string& text) {
  char* end = nullptr;
  unsigned long v = std::strtoul(text.c_str(), &end, 0);
  return end && *end == 0 ? static_cast<long>(v) : 0;
}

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
  if (what == "desktop") orvix_capture_desktop(&image, target.c_str());
  else if (what == "window") orvix_capture_window(&image, window, target.c_str());
  else if (what == "client") orvix_capture_client(&image, window, target.c_str());
  else orvix_capture_client_rect(&image, window, target.c_str(), rect[0], rect[1], rect[2], rect[3]);
  bool written = GetFileAttributesExA(target.c_str(), GetFileExInfoStandard, &after) &&
                 (!existed || CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime) != 0) &&
                 ((LONGLONG(after.nFileSizeHigh) << 32) | after.nFileSizeLow) > 1078;
  if (!written) {
    Complain(file + ": nothing was captured");
    return WriteFailed;
  }
  if (bmp) return Success;
  if (image.ENGINELOADED != 1) return NoEngine;
  if (image.CONVERTIMAGE(staged.name(), *name) == 1) return Success;
  Complain(file + ": the capture could not be written in that format");
  return WriteFailed;
}

// The picture resources of a program or library, by the library's own naming ("#7" for a
// numbered one): listed into the object's queue by its enumeration callback.
int ListResources(ORVIX& image, const Command& me, const Args& args) {
  if (args.size() > 2) return Misuse(me, "resource list [LIBRARY]");
  if (args.size() == 2) {
    orvix::UniqueModule library(LoadLibraryExW(Wide(args[1]).c_str(), nullptr,
                                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    if (!library) {
      Complain(args[1] + (Exists(args[1]) ? ": not a program or library" : ": no such file"));
      return Unreadable;
    }
    if (!image.USEDRESOURCES) return NoEngine;
    image.USEDRESOURCES->FreeAll();
    EnumResourceNamesA(library.get(), "#0",
                       reinterpret_cast<ENUMRESNAMEPROCA>(&ORVIX::ADDRESOURCENAME),
                       reinterpret_cast<LONG_PTR>(&image));
  }
  if (!image.USEDRESOURCES) return NoEngine;
  for (std::size_t i = 0; i < image.USEDRESOURCES->Records(); ++i)
    std::printf("%s\n", image.USEDRESOURCES->Get(i).RESOURCENAME.c_str());
  return Success;
}

int RunResource(ORVIX& image, const Given& given) {
  const Command& me = Named("resource");
  const Args& args = given.operands;
  if (!args.empty() && args[0] == "list") return ListResources(image, me, args);
  if (args.size() < 3 || args.size() > 4 || args[0] != "save")
    return Misuse(me, "resource save NAME DST [LIBRARY] | resource list [LIBRARY]");
  const std::string &name = args[1], &file = args[2];
  if (orvix::MimeTypeFor(file).empty()) return Misuse(me, NoFormat(file));
  auto to = LibraryName(file);
  auto library = args.size() == 4 ? LibraryName(args[3]) : std::optional<std::string>("");
  if (!to || !library) {
    Complain(Unreachable(to ? args[3] : file));
    return to ? Unreadable : WriteFailed;
  }
  if (args.size() == 4 && !Exists(args[3])) {
    Complain(args[3] + ": no such file");
    return Unreadable;
  }
  if (!Writable(file)) {
    Complain(file + ": cannot be written");
    return WriteFailed;
  }
  LONG done = args.size() == 4 ? image.SAVERESOURCETOFILE(name, *to, *library)
                               : image.SAVERESOURCETOFILE(name, *to);
  if (done == 1) return Success;
  Complain(name + ": no such picture resource");
  return Unreadable;
}

int RunClip(ORVIX& image, const Given& given) {
  const Command& me = Named("clip");
  const Args& args = given.operands;
  if (args.size() != 2 || (args[0] != "copy" && args[0] != "paste"))
    return Misuse(me, "clip copy FILE | clip paste DST");
  const std::string& file = args[1];
  auto name = LibraryName(file);
  if (args[0] == "copy") {
    orvix_picture_info info;
    if (!name || !orvix_get_picture_info(&image, name->c_str(), &info)) {
      Complain(!name ? Unreachable(file)
                     : file + (Exists(file) ? ": not a picture the engine reads" : ": no such file"));
      return Unreadable;
    }
    // Through the C interface, which lends the clipboard an owner window: the tool has none.
    if (orvix_copy_to_clipboard(&image, name->c_str()) == 1) return Success;
    Complain("the clipboard could not be written");
    return WriteFailed;
  }
  if (orvix::MimeTypeFor(file).empty()) return Misuse(me, NoFormat(file));
  if (!name) {
    Complain(Unreachable(file));
    return WriteFailed;
  }
  if (!Writable(file)) {
    Complain(file + ": cannot be written");
    return WriteFailed;
  }
  if (!IsClipboardFormatAvailable(CF_BITMAP)) {
    Complain("the clipboard holds no picture");
    return Unreadable;
  }
  if (orvix_paste_from_clipboard(&image, name->c_str()) == 1) return Success;
  Complain(file + ": the paste wrote nothing");
  return WriteFailed;
}

std::string Json(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
    else if (c < 0x20) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", c);
      out += code;
    } else out += static_cast<char>(c);
  }
  return out + "\"";
}

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

int RunInfo(ORVIX& image, const Given& given) {
  if (given.operands.empty()) return Misuse(Named("info"), "info takes one or more files");
  const bool json = given.has("json");
  int worst = Success;
  std::vector<std::string> files;
  for (const std::string& operand : given.operands) {
    std::vector<Found> found = HasWildcards(operand) ? Matching(operand)
                               : IsFolder(operand)   ? PicturesIn(operand, given.has("recursive"))
                                                     : std::vector<Found>{{operand, ""}};
    if (found.empty() && HasWildcards(operand)) {
      Complain(operand + ": no file matches");
      worst = Unreadable;
    }
    for (const Found& f : found) files.push_back(f.path);
  }
  bool first = true;
  if (json) std::printf("[");
  for (const std::string& file : files) {
    auto name = LibraryName(file);
    orvix_picture_info info;
    if (!name || !orvix_get_picture_info(&image, name->c_str(), &info)) {
      Complain(!name ? Unreachable(file)
                     : file + (Exists(file) ? ": not a picture the engine reads" : ": no such file"));
      worst = Unreadable;
      continue;
    }
    if (json) {
      std::printf("%s\n{\"name\": %s, \"format\": %s, \"width\": %ld, \"height\": %ld, "
                  "\"pixel_format\": %s, \"resolution\": [%s, %s], \"frames\": %ld, "
                  "\"orientation\": %ld}",
                  first ? "" : ",", Json(file).c_str(), Json(info.format).c_str(), info.width,
                  info.height, Json(info.pixel_format).c_str(), Number(info.resolution_x).c_str(),
                  Number(info.resolution_y).c_str(), info.frames, info.orientation);
    } else {
      std::string line = file + ": " + info.format + ", " + std::to_string(info.width) + " x " +
                         std::to_string(info.height) + ", " + info.pixel_format + ", " +
                         Number(info.resolution_x) + " x " + Number(info.resolution_y) + " dpi";
      if (info.frames > 1)
        line += ", " + std::to_string(info.frames) +
                (std::string(info.format) == "TIFF" ? " pages" : " frames");
      if (info.orientation) line += ", EXIF orientation " + std::to_string(info.orientation);
      std::printf("%s\n", line.c_str());
    }
    first = false;
  }
  if (json) std::printf("%s]\n", first ? "" : "\n");
  return worst;
}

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

int RunWindows(ORVIX&, const Given& given) {
  if (!given.operands.empty()) return Misuse(Named("windows"), "windows takes no arguments");
  EnumWindows(ListWindow, 0);
  return Success;
}

// Options of the conversions.
const std::vector<Option> conversionOptions = {
    {"to", 0, "FORMAT", "a batch: every file named, matched or in a folder, to FORMAT"},
    {"out", 0, "DIR", "where a batch writes (made when missing; default: here)"},
    {"gray", 0, nullptr, "in gray as well"},
    {"quality", 0, "N", "JPEG quality from 1 to 100 (default: the engine's)"},
    {"resize", 0, "WxH", "fitted inside W x H keeping the aspect ratio; WxH! for exactly that"},
    {"auto-orient", 0, nullptr, "turned upright by the photo's EXIF orientation"},
    {"recursive", 'r', nullptr, "a batch descends into the folders' folders"},
    {"no-clobber", 'n', nullptr, "keeps a destination that is there already"},
    {"overwrite", 0, nullptr, "two sources of one destination: the later replaces the earlier"},
    {"jobs", 'j', "N", "a batch on N workers (default: the processors, at most 8)"},
};

}  // namespace

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"convert",
       "orvix convert [OPTIONS] SRC DST\n"
       "       orvix convert --to FORMAT [OPTIONS] FILE_PATTERN_OR_DIR...",
       "Writes the picture SRC as DST, in the format of DST's extension (bmp, jpg, jpeg, png,\n"
       "tif, tiff, gif). With --to, converts every named file, every file a pattern (* and ?)\n"
       "matches and every picture file of every named folder to FORMAT into DIR, with a\n"
       "progress line and a summary. Two sources that map to one destination never replace\n"
       "each other (the second fails) unless --overwrite is given, and a source is never\n"
       "replaced. Of a picture of several pages only the first is converted (said on standard\n"
       "error).",
       conversionOptions,
       "  orvix convert photo.png photo.jpg\n"
       "  orvix convert --quality 85 --resize 800x600 --auto-orient photo.jpg small.jpg\n"
       "  orvix convert --to jpg --out converted -r -j 4 pictures/ more/*.tif\n"
       "  orvix convert --resize='64x64!' --to=png --out thumbs pictures\n"
       "  orvix convert -q --gray --overwrite --to png --out gray pictures/\n"
       "  orvix --version\n",
       "  orvix.exe convert photo.png photo.jpg\n"
       "  orvix.exe convert --quality 85 --resize 800x600 --auto-orient photo.jpg small.jpg\n"
       "  orvix.exe convert --to jpg --out converted -r -j 4 pictures\\ more\\*.tif\n"
       "  orvix.exe convert --resize=64x64! --to=png --out thumbs pictures\n"
       "  orvix.exe convert -q --gray --overwrite --to png --out gray pictures\\\n"
       "  orvix.exe --version\n",
       RunConvert, true},
      {"gray",
       "orvix gray [OPTIONS] SRC DST\n"
       "       orvix gray --to FORMAT [OPTIONS] FILE_PATTERN_OR_DIR...",
       "Writes the picture SRC in gray as DST, in the format of DST's extension; with --to, a\n"
       "batch as convert makes one.",
       conversionOptions,
       "  orvix gray photo.png gray.png\n"
       "  orvix gray -n --to png --out gray pictures/*.jpg\n",
       "  orvix.exe gray photo.png gray.png\n"
       "  orvix.exe gray -n --to png --out gray pictures\\*.jpg\n",
       RunGray, true},
      {"capture",
       "orvix capture desktop|window|client DST [--window HANDLE]\n"
       "       orvix capture rect DST LEFT TOP WIDTH HEIGHT [--window HANDLE]",
       "Captures the desktop, a window with its frame, its client area, or a rectangle of the\n"
       "client area (in pixels) in the display's colour depth, written as DST in the format of\n"
       "its extension (converted from the captured BMP). HANDLE is a window handle in decimal\n"
       "or 0x hexadecimal (orvix windows lists them); without it the foreground window is taken.",
       {{"window", 0, "HANDLE", "the window to capture"}},
       "  orvix capture desktop screen.png\n"
       "  orvix capture rect part.bmp 10 20 100 50 --window 0x10020\n",
       "  orvix.exe capture desktop screen.png\n"
       "  orvix.exe capture rect part.bmp 10 20 100 50 --window 0x10020\n",
       RunCapture, false},
      {"resource",
       "orvix resource save NAME DST [LIBRARY]\n"
       "       orvix resource list [LIBRARY]",
       "save writes the picture resource NAME (type 0; #N for a numbered one) of LIBRARY, a\n"
       "program or DLL read as data, or of this program, as DST in the format of DST's\n"
       "extension; list shows the names of the picture resources of LIBRARY or this program.",
       {},
       "  orvix resource list pictures.dll\n"
       "  orvix resource save LOGO logo.png pictures.dll\n",
       "  orvix.exe resource list pictures.dll\n"
       "  orvix.exe resource save LOGO logo.png pictures.dll\n",
       RunResource, true},
      {"clip", "orvix clip copy FILE | orvix clip paste DST",
       "copy puts the picture FILE on the clipboard as a bitmap; paste writes the bitmap on the\n"
       "clipboard as DST in the format of DST's extension.",
       {},
       "  orvix clip copy photo.png\n  orvix clip paste pasted.png\n",
       "  orvix.exe clip copy photo.png\n  orvix.exe clip paste pasted.png\n",
       RunClip, true},
      {"info", "orvix info [--json] [-r] FILE_PATTERN_OR_DIR...",
       "Shows each picture's format, size, pixel format, resolution, pages (frames) and EXIF\n"
       "orientation as the imaging engine reads them; --json prints a JSON array with one\n"
       "object per picture.",
       {{"json", 0, nullptr, "as JSON: name, format, width, height, pixel_format, resolution, "
                             "frames, orientation"},
        {"recursive", 'r', nullptr, "descends into the folders' folders"}},
       "  orvix info photo.png scans/*.tif\n  orvix info -r --json pictures/ > pictures.json\n",
       "  orvix.exe info photo.png scans\\*.tif\n  orvix.exe info -r --json pictures\\ > pictures.json\n",
       RunInfo, true},
      {"windows", "orvix windows",
       "Lists the visible top-level windows: handle, size and title, for capture --window.", {},
       "  orvix windows\n", "  orvix.exe windows\n", RunWindows, false},
  };
  return commands;
}

}  // namespace cli
