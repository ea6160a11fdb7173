// Sleeps until it is ended: holds Wine's helper processes while the tests run, and the desktop
// too. Wine ends its desktop process about a second after the last program attached to it has
// gone, and the next program that needs a window waits for a new one to start (twice a short
// conversion's time), logging the new desktop's own errors as its own.
#include <windows.h>

int main() {
  GetDesktopWindow();  // attaches this process to the desktop, started if need be
  Sleep(INFINITE);
  return 0;
}
