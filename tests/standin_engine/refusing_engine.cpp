// A stand-in for the imaging engine that passes every call on to the platform's engine but one,
// chosen by the test: that entry point fails with GenericError and leaves its out-parameters
// alone, as a real engine does when it runs out of memory. Wine loads it in front of its own
// engine under WINEDLLOVERRIDES=gdiplus=n,b; the platform's engine is then reached by its full
// name as a second module.
//
//   StandinRefuse(name, nth)  refuse the nth call of the entry point (0: every call) from now on;
//                             a name that is none (or null) refuses nothing
//   StandinRefusals()         how many calls have been refused since
#include <windows.h>
#include <gdiplus.h>

#include <atomic>
#include <cstring>
#include <type_traits>

#include "core/engine_entries.h"

namespace flat {
using namespace Gdiplus;
using namespace Gdiplus::DllExports;
}  // namespace flat

namespace {

#define STANDIN_INDEX(name) Index_##name,
enum Index { ORVIX_ENGINE_ENTRIES(STANDIN_INDEX) ORVIX_ENGINE_OPTIONAL(STANDIN_INDEX) Count };
#undef STANDIN_INDEX

#define STANDIN_NAME(name) #name,
const char* const names[Count] = {ORVIX_ENGINE_ENTRIES(STANDIN_NAME)
                                      ORVIX_ENGINE_OPTIONAL(STANDIN_NAME)};
#undef STANDIN_NAME

std::atomic<int> refused{-1};  // the index of the refused entry point, -1 for none
std::atomic<int> nth{0};
std::atomic<int> calls{0};
std::atomic<int> refusals{0};

FARPROC Real(int index) {
  static HMODULE engine = LoadLibraryA("C:\\windows\\system32\\gdiplus.dll");
  return engine ? GetProcAddress(engine, names[index]) : nullptr;
}

bool Refuses(int index) {
  if (refused != index) return false;
  int call = ++calls;
  if (nth != 0 && call != nth) return false;
  ++refusals;
  return true;
}

// Each entry point with the platform's own signature, so the stack is left as its caller expects.
template <int I, class F>
struct Entry;
template <int I, class R, class... A>
struct Entry<I, R(WINAPI*)(A...)> {
  static R WINAPI Call(A... a) {
    if (Refuses(I)) {
      if constexpr (std::is_void_v<R>) return;
      else return static_cast<R>(Gdiplus::GenericError);
    }
    static auto real = reinterpret_cast<R(WINAPI*)(A...)>(reinterpret_cast<void*>(Real(I)));
    return real(a...);
  }
};

}  // namespace

// Each exported name jumps through its slot to its Entry.
extern "C" {
#define STANDIN_SLOT(name) \
  void* standin_slot_##name =  \
      reinterpret_cast<void*>(&Entry<Index_##name, decltype(&flat::name)>::Call);
ORVIX_ENGINE_ENTRIES(STANDIN_SLOT)
ORVIX_ENGINE_OPTIONAL(STANDIN_SLOT)
#undef STANDIN_SLOT
}

// C names carry an underscore on x86 and none on x64, where the slot is read relative to rip.
#ifdef _WIN64
#define STANDIN_LABEL(name) #name
#define STANDIN_JUMP(name) #name ":\n\tjmp *standin_slot_" #name "(%rip)\n"
#else
#define STANDIN_LABEL(name) "_" #name
#define STANDIN_JUMP(name) "_" #name ":\n\tjmp *_standin_slot_" #name "\n"
#endif
#define STANDIN_THUNK(name)                                                               \
  asm(".text\n.globl " STANDIN_LABEL(name) "\n" STANDIN_JUMP(name)                         \
      ".section .drectve\n\t.ascii \" -export:" #name "\"\n.text\n");
ORVIX_ENGINE_ENTRIES(STANDIN_THUNK)
ORVIX_ENGINE_OPTIONAL(STANDIN_THUNK)
#undef STANDIN_THUNK

extern "C" __declspec(dllexport) void StandinRefuse(const char* name, int which) {
  refused = -1;
  for (int i = 0; i < Count; ++i)
    if (name && std::strcmp(names[i], name) == 0) {
      nth = which;
      calls = 0;
      refusals = 0;
      refused = i;
    }
}

extern "C" __declspec(dllexport) int StandinRefusals() { return refusals; }
