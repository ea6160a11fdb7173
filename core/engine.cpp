// The engine function table, its resolution by name, and the engine scope.
#include "engine.h"

#include "failure.h"
#include "hostrt.h"
#include "orvix.h"

namespace orvix::engine {

Table table;

Scope::Scope() {
  Gdiplus::GdiplusStartupInput input;  // version 1, no callback, background thread, codecs
  started_ = table.GdiplusStartup(&token_, &input, nullptr) == Gdiplus::Ok;
  if (!started_) host::Message("Error initializing GDI+");
}

Scope::~Scope() {
  if (started_) table.GdiplusShutdown(token_);
}

}  // namespace orvix::engine

using orvix::Failed;
using orvix::engine::table;

LONG ORVIX::GETFUNCTIONPOINTERS() try {
  if (!GDI) return 0;
  // Every name is looked up, even after a miss, so that the table is filled as far as it goes.
  bool all = true;
  auto resolve = [&](auto& entry, const char* name) {
    entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(GDI->GETPROCEDURE(name));
    return entry != nullptr;
  };
#define ORVIX_ENGINE_RESOLVE(name) all = resolve(table.name, #name) && all;
  ORVIX_ENGINE_ENTRIES(ORVIX_ENGINE_RESOLVE)
#undef ORVIX_ENGINE_RESOLVE
  if (!all) return 0;
  // Optional entries: resolved without leaving their miss in the loader's error.
  if (::HMODULE module = reinterpret_cast<::HMODULE>(GDI->HMODULE)) {
#define ORVIX_ENGINE_OPTIONAL_RESOLVE(name) \
  table.name = reinterpret_cast<decltype(table.name)>(                          \
      reinterpret_cast<void*>(GetProcAddress(module, #name)));
    ORVIX_ENGINE_OPTIONAL(ORVIX_ENGINE_OPTIONAL_RESOLVE)
#undef ORVIX_ENGINE_OPTIONAL_RESOLVE
  }
  return 1;
} catch (...) {
  return Failed();
}
