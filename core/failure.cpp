// The handler at the end of every export: what was thrown becomes a message and a failure value.
#include "core/failure.h"

#include <new>

namespace orvix {

host::LONG Failed(host::LONG outOfMemory) noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    host::Message("Not enough memory");
    return outOfMemory;
  } catch (...) {
    host::Message("Internal error");
    return 0;
  }
}

}  // namespace orvix
