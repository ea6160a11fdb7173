#include "format_table.h"

namespace orvix {

namespace {
struct Format {
  std::string_view extension;
  std::string_view mimeType;
};
constexpr Format formats[] = {
    {".BMP", "image/bmp"},   {".JPG", "image/jpeg"}, {".JPEG", "image/jpeg"},
    {".PNG", "image/png"},   {".TIFF", "image/tiff"}, {".TIF", "image/tiff"},
    {".GIF", "image/gif"},
};
}  // namespace

std::string_view MimeTypeFor(host::Str fileName) try {
  std::string clipped = host::Clip(fileName);
  // The engine reads a name only up to a NUL: text after one would choose the format of
  // another file than the one written.
  if (clipped.find('\0') != std::string::npos) return {};
  std::string extension = host::Upper(host::FnSplit(clipped).ext);
  for (const Format& f : formats)
    if (host::Same(extension, f.extension)) return f.mimeType;
  return {};
} catch (...) {
  return {};
}

std::string_view LookUpFormat(host::Str destination) {
  std::string_view mime = MimeTypeFor(destination);
  if (mime.empty()) host::Message("Invalid Format!");
  return mime;
}

}  // namespace orvix
