// CONVERTIMAGE: reads a picture with the engine and writes it in the destination's format.
#include "convert/conversion.h"
#include "core/failure.h"

using namespace orvix;

LONG ORVIX::CONVERTIMAGE(host::Str source, host::Str destination) try {
  if (!ENGINELOADED) return 0;
  engine::Scope scope;
  if (!scope.started()) return 0;
  Conversion conversion(*this, source, destination);
  return conversion.Save(conversion.picture());
} catch (...) {
  return Failed();
}
