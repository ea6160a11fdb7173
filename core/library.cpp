// The library's own load and unload, and the passing of thread ends to the host run time.
#include <windows.h>

#include "hostrt.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_THREAD_DETACH) host::ThreadEnded();
  return TRUE;
}
