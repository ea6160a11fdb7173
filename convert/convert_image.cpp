// CONVERTIMAGE: reads a picture with the engine and writes it in the destination's format.
#include "convert/conversion.h"

using namespace orvix;

LONG ORVIX::CONVERTIMAGE(host::Str source, host::Str destination) {
  if (!ENGINELOADED) return 0;
  engine::Scope scope;
  if (!scope.started()) return 0;

  ConversionSource input(source);
  std::optional<ConversionTarget> target = PrepareTarget(*this, destination, input);
  if (!target) return 0;
  engine::Image image = input.Load();
  if (!image) return 0;
  return SavePicture(image.get(), *target);
}
