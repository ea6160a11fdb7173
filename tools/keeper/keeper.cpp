// Sleeps until it is ended: holds Wine's helper processes while the tests run.
#include <windows.h>

int main() {
  Sleep(INFINITE);
  return 0;
}
