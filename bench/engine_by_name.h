// The engine's entries, bound by name as the library binds them, for the bench's floors: the
// same engine calls with nothing of Orvix between. Only the list of entries comes from the
// library; a program that includes this links nothing of it.
#pragma once

#include <windows.h>
#include <gdiplus.h>

namespace flat {
using namespace Gdiplus;
using namespace Gdiplus::DllExports;
}  // namespace flat
#include "core/engine_entries.h"

struct EngineByName {
#define FIELD(name) decltype(&flat::name) name = nullptr;
  ORVIX_ENGINE_ENTRIES(FIELD)
  ORVIX_ENGINE_OPTIONAL(FIELD)
#undef FIELD
  // True when every entry is found, and the optional ones too where asked (the resize's floor
  // uses those; Wine's engine has them all).
  bool Bind(bool optionalToo) {
    HMODULE m = LoadLibraryA("GDIPLUS.DLL");
    if (!m) return false;
    bool all = true;
#define RESOLVE(name)                                                                         \
  name = reinterpret_cast<decltype(name)>(reinterpret_cast<void*>(GetProcAddress(m, #name))); \
  all = all && name;
    ORVIX_ENGINE_ENTRIES(RESOLVE)
    const bool required = all;
    ORVIX_ENGINE_OPTIONAL(RESOLVE)
#undef RESOLVE
    return optionalToo ? all : required;
  }
};
