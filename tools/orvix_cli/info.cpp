// info: what the engine reads of each picture, as lines or as JSON.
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

}  // namespace cli
