// The library's own load and unload, and the passing of thread ends to the host run time.
#include <windows.h>

#include "capture/win_capture.h"
#include "hostrt.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH: orvix::moduleCapture.emplace(); break;
    case DLL_PROCESS_DETACH: orvix::moduleCapture.reset(); break;
    case DLL_THREAD_DETACH: host::ThreadEnded(); break;
  }
  return TRUE;
}
