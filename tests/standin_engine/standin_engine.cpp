// A stand-in for the imaging engine, to show how the library meets a broken one. It exports
// the engine's entry points by name (the build generates the list, leaving one name out for
// the "missing entry point" variant). A start is always refused; any other entry ends the
// process at once with exit code 86, so a test also proves that nothing calls the engine
// after a failure.
#include <windows.h>

extern "C" [[noreturn]] void StandinTrap() { ExitProcess(86); }

// Refuses to start: status 1 (GenericError).
extern "C" __declspec(dllexport) int __stdcall GdiplusStartup(ULONG_PTR* token, const void*,
                                                              void*) {
  if (token) *token = 0;
  return 1;
}
