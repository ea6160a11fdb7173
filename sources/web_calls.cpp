#include "sources/web_calls.h"

namespace orvix::web {

const Calls* Bound() {
  static const Calls* bound = []() -> const Calls* {
    // Kept loaded for the process's life: unloading it from this DLL's detach would run its own
    // detach under the loader's lock, and a later download would load it again.
    HMODULE module = LoadLibraryA("wininet.dll");
    if (!module) return nullptr;
    static Calls calls;
    bool all = true;
#define ORVIX_WEB_RESOLVE(name)                                                  \
  calls.name = reinterpret_cast<decltype(calls.name)>(                           \
      reinterpret_cast<void*>(GetProcAddress(module, #name)));                   \
  all = all && calls.name;
    ORVIX_WEB_CALLS(ORVIX_WEB_RESOLVE)
#undef ORVIX_WEB_RESOLVE
    return all ? &calls : nullptr;
  }();
  return bound;
}

}  // namespace orvix::web
