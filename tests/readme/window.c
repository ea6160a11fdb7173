/* A window for the README's shell blocks that take a window's handle: prints the handle, then
 * keeps the window until its standard input ends. */
#include <windows.h>

#include <stdio.h>

static DWORD mainThread;

static DWORD WINAPI WaitForTheEnd(void* unused) {
  (void)unused;
  char buffer[64];
  DWORD got;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, NULL) && got > 0) {
  }
  PostThreadMessageA(mainThread, WM_QUIT, 0, 0);
  return 0;
}

int main(void) {
  HWND window = CreateWindowExA(0, "STATIC", "README window", WS_POPUP | WS_VISIBLE, 700, 500,
                                160, 120, NULL, NULL, GetModuleHandleA(NULL), NULL);
  if (!window) return 1;
  mainThread = GetCurrentThreadId();
  MSG m;
  PeekMessageA(&m, NULL, 0, 0, PM_NOREMOVE); /* the thread's queue, before anyone posts to it */
  HANDLE waiter = CreateThread(NULL, 0, WaitForTheEnd, NULL, 0, NULL);
  if (!waiter) return 1;
  printf("0x%lx\n", (unsigned long)(ULONG_PTR)window);
  fflush(stdout);
  while (GetMessageA(&m, NULL, 0, 0) > 0) DispatchMessageA(&m);
  DestroyWindow(window);
  WaitForSingleObject(waiter, INFINITE);
  CloseHandle(waiter);
  return 0;
}
