// info: what the engine reads of each picture, as lines or as JSON.
#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "capi/orvix_c.h"
#include "cli.h"
#include "core/orvix.h"
#include "file_names.h"

namespace cli {

namespace {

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

// Standard output's lines, written a batch at a time and past the C library: to a character
// device (a console, or NUL) under Wine, the library's writes of text cost milliseconds a line,
// more than reading a picture's headers, where one write of a batch costs microseconds. A
// batch goes out after 100 ms, so that a slow folder still shows its lines as they come, and
// before any complaint, so that the two streams keep their order. Lines end in CR LF, as the
// library's text mode writes them.
class Lines {
 public:
  ~Lines() { Flush(); }
  void Add(const char* format, ...) {
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string line(n > 0 ? static_cast<std::size_t>(n) + 1 : 0, '\0');
    if (n > 0) std::vsnprintf(line.data(), line.size(), format, again);
    va_end(again);
    line.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    for (char c : line) {
      if (c == '\n') text_ += '\r';
      text_ += c;
    }
    if (GetTickCount64() - since_ >= 100) Flush();
  }
  void Flush() {
    std::fflush(stdout);
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    for (std::size_t at = 0; at < text_.size();) {
      DWORD put = 0;
      DWORD n = static_cast<DWORD>(std::min<std::size_t>(text_.size() - at, 1 << 16));
      if (!WriteFile(out, text_.data() + at, n, &put, nullptr) || put == 0) break;
      at += put;
    }
    text_.clear();
    since_ = GetTickCount64();
  }

 private:
  std::string text_;
  ULONGLONG since_ = GetTickCount64();
};

}  // namespace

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
  Lines out;
  if (json) out.Add("[");
  for (const std::string& file : files) {
    auto name = LibraryName(file);
    orvix_picture_info info;
    if (!name || !orvix_get_picture_info(&image, name->c_str(), &info)) {
      out.Flush();
      Complain(!name ? Unreachable(file)
                     : file + (Exists(file) ? ": not a picture the engine reads" : ": no such file"));
      worst = Unreadable;
      continue;
    }
    if (json) {
      out.Add("%s\n{\"name\": %s, \"format\": %s, \"width\": %ld, \"height\": %ld, "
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
      out.Add("%s\n", line.c_str());
    }
    first = false;
  }
  if (json) out.Add("%s]\n", first ? "" : "\n");
  return worst;
}

}  // namespace cli
