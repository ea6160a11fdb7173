// What the format and the grayscale conversion share: the picture they read (a control's
// picture is staged first), the destination they may write, and the save in its format.
#pragma once

#include <string>
#include <string_view>

#include "core/engine.h"
#include "core/orvix.h"
#include "core/temp_files.h"

namespace orvix {

// One conversion, made inside the engine scope of its operation. The source is a file name, or
// a positive number naming an image control whose picture is staged under a reserved name for
// as long as the object lives. The destination is refused when its format is not in the table
// (which shows "Invalid Format!"), when its name is longer than 255 characters, or when it is
// the very file that is read; then nothing is loaded. The encoder comes from the object's
// GETENCODERCLSID, so a derived class's lookup is used.
class Conversion {
 public:
  Conversion(ORVIX& self, host::Str source, host::Str destination);
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  // The source's picture; null when the destination was refused or the engine yields none.
  Gdiplus::GpImage* picture() const { return image_.get(); }
  // The file the picture was read from (a control's staged copy).
  const std::string& input() const { return input_; }
  // Writes a picture in the destination's format (a JPEG at quality 1 to 100, or at the
  // engine's default for 0); 1 when the engine wrote it, else 0.
  LONG Save(Gdiplus::GpImage* picture, ULONG quality = 0) const;

 private:
  TempFile staged_;  // first, so that the image is released before its file goes
  std::string input_;
  std::string_view mime_;
  ORVIX_GUID clsid_{};
  std::string output_;
  engine::Image image_;
};

// The picture in gray, each channel 0.35 of the sum of the three, alpha kept; empty when the
// engine could not make it.
engine::Bitmap GrayPicture(Gdiplus::GpImage* picture);

}  // namespace orvix
