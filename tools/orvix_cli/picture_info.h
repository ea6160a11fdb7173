// What the imaging engine says about a picture file, for `info` and for telling an unreadable
// source from a failed write before the library is asked to convert.
#pragma once

#include <optional>
#include <string>

namespace cli {

struct PictureInfo {
  std::string format;       // "PNG", "JPEG", ... as the engine recognised it
  unsigned width = 0, height = 0;
  std::string pixelFormat;  // "32bppARGB", "8bppIndexed", ...
};

// Empty when the engine cannot be bound or does not decode the file.
std::optional<PictureInfo> Inspect(const std::string& file);

}  // namespace cli
