// What the format and the grayscale conversion share: the file they read (a control's picture
// is staged first), the destination they may write, and the save in the destination's format.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/engine.h"
#include "core/orvix.h"
#include "core/wide_text.h"
#include "sources/temp_files.h"

namespace orvix {

// The file a conversion reads: the named one, or the picture of the control that a positive
// number names, staged under a reserved name for as long as this object lives.
class ConversionSource {
 public:
  explicit ConversionSource(host::Str source);
  const std::string& name() const { return name_; }
  // The picture through the engine; empty when the engine yields none.
  engine::Image Load() const;

 private:
  TempFile staged_;
  std::string name_;
};

// A destination fit to be written: its MIME type, its encoder and its name for the engine.
struct ConversionTarget {
  std::string_view mime;
  ORVIX_GUID clsid{};
  WideText name;
};

// Empty when the destination's format is not in the table (which shows "Invalid Format!"), when
// its name is longer than 255 characters, or when it is the very file that is read. The encoder
// comes from the object's GETENCODERCLSID, so a derived class's lookup is used.
std::optional<ConversionTarget> PrepareTarget(ORVIX& self, host::Str destination,
                                              const ConversionSource& source);

// Writes the picture in the target's format; 1 when the engine wrote it, else 0.
LONG SavePicture(Gdiplus::GpImage* picture, const ConversionTarget& target);

}  // namespace orvix
