// once.dll, loaded by the first binding of the stand-in engine that binds once (engine.cpp):
// it makes the engine's GdiplusShutdown unreadable, as a part of an engine gone from memory.
#include <windows.h>

extern "C" __declspec(dllexport) void GdipResetWorldTransform() { ExitProcess(86); }

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  HMODULE engine = GetModuleHandleA("gdiplus.dll");
  FARPROC entry = engine ? GetProcAddress(engine, "GdiplusShutdown") : nullptr;
  DWORD was;
  return entry && VirtualProtect(reinterpret_cast<void*>(entry), 1, PAGE_NOACCESS, &was);
}
