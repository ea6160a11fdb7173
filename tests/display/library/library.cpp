// A resource library whose code must never run when its pictures are read: if it does run, it
// leaves a mark in the process environment and refuses to load.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) SetEnvironmentVariableA("ORVIX_LIBRARY_CODE_RAN", "1");
  return FALSE;
}
