// The parts of the stand-in engine that binds once (the rest is tests/standin_engine's: a
// start refused, every other entry a trap). Binding resolves the entry points in order; the
// last is forwarded to once.dll, whose loading, on the first binding only, takes the page of
// GdiplusShutdown away. Every later binding finds that entry point unusable.
#include <windows.h>

extern "C" [[noreturn]] void StandinTrap();

// Alone in its page, so that taking the page away takes nothing else.
extern "C" __declspec(dllexport) __attribute__((section(".once"))) void GdiplusShutdown() {
  StandinTrap();
}

asm(".section .drectve\n\t.ascii \" -export:GdipResetWorldTransform=once.GdipResetWorldTransform\"\n"
    ".text\n");
