// The host run time's own load and unload.
#include <windows.h>

#include "hostrt.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_THREAD_DETACH) host::ThreadEnded();
  return TRUE;
}
