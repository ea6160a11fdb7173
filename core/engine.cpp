// The engine function table, its resolution by name, and the engine scope.
#include "engine.h"

#include <cstring>
#include <mutex>

#include "failure.h"
#include "hostrt.h"
#include "orvix.h"

namespace orvix::engine {

Table table;

namespace {
// Constructions on several threads publish one at a time.
std::mutex publishing;
}  // namespace

Scope::Scope() {
  Gdiplus::GdiplusStartupInput input;  // version 1, no callback, background thread, codecs
  started_ = Succeeded(table.GdiplusStartup(&token_, &input, nullptr));
  if (!started_) host::Message("Error initializing GDI+");
}

Scope::~Scope() {
  if (started_) table.GdiplusShutdown(token_);
}

}  // namespace orvix::engine

using orvix::Failed;
using orvix::engine::Table;

LONG ORVIX::GETFUNCTIONPOINTERS() try {
  if (!GDI) return 0;
  // Every name is looked up, even after a miss, so that the loader's hook sees each miss.
  Table resolved;
  bool all = true;
  auto resolve = [&](auto& entry, const char* name) {
    entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(GDI->GETPROCEDURE(name));
    return entry != nullptr;
  };
#define ORVIX_ENGINE_RESOLVE(name) all = resolve(resolved.name, #name) && all;
  ORVIX_ENGINE_ENTRIES(ORVIX_ENGINE_RESOLVE)
#undef ORVIX_ENGINE_RESOLVE
  // An incomplete table is never published: live objects go on calling through the last one.
  if (!all) return 0;
  // Optional entries: resolved without leaving their miss in the loader's error.
  if (::HMODULE module = reinterpret_cast<::HMODULE>(GDI->HMODULE)) {
#define ORVIX_ENGINE_OPTIONAL_RESOLVE(name)                     \
  resolved.name = reinterpret_cast<decltype(resolved.name)>( \
      reinterpret_cast<void*>(GetProcAddress(module, #name)));
    ORVIX_ENGINE_OPTIONAL(ORVIX_ENGINE_OPTIONAL_RESOLVE)
#undef ORVIX_ENGINE_OPTIONAL_RESOLVE
  }
  // The same engine gives the same addresses: the table is written only when it changes, which
  // is when no bound object is left to read it (each holds the engine loaded).
  std::lock_guard lock(orvix::engine::publishing);
  if (std::memcmp(&resolved, &orvix::engine::table, sizeof resolved) != 0)
    orvix::engine::table = resolved;
  return 1;
} catch (...) {
  return Failed();
}
