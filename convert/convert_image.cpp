// CONVERTIMAGE: reads a picture with the engine and writes it in the destination's format.
#include "convert/staging.h"
#include "core/engine.h"
#include "core/format_table.h"
#include "core/orvix.h"
#include "core/wide_text.h"

using namespace orvix;
using engine::table;

LONG ORVIX::CONVERTIMAGE(host::Str source, host::Str destination) {
  if (!ENGINELOADED) return 0;
  engine::Scope scope;
  if (!scope.started()) return 0;

  host::SHORT control = ControlNumberOf(source);
  TempFile staged;
  if (control) staged = StageControlPicture(control);
  std::string input = control ? staged.name() : host::Clip(source);

  std::string_view mime = LookUpFormat(destination);
  if (mime.empty()) return 0;
  // A longer name would not fit the engine's name buffer; no truncated name is ever written.
  WideText outputName(destination);
  if (!outputName.fits(255)) return 0;
  ORVIX_GUID clsid{};
  GETENCODERCLSID(host::Str(mime), &clsid);

  engine::Image image;
  WideText inputName(input);
  table.GdipLoadImageFromFile(inputName.get(), image.put());
  if (!image) return 0;

  return table.GdipSaveImageToFile(image.get(), outputName.get(),
                                   reinterpret_cast<const CLSID*>(&clsid),
                                   nullptr) == Gdiplus::Ok
             ? 1
             : 0;
}
