// CAPTUREDESKTOPTOCLIPBOARD asks the system for the screen with one Print Screen key press.
#include <windows.h>

#include <mutex>
#include <thread>
#include <vector>

#include "core/orvix.h"
#include "support.h"

namespace {

struct KeyEvent {
  WPARAM message;
  DWORD key;
  bool injected;
  bool operator==(const KeyEvent&) const = default;
};

std::mutex seenLock;
std::vector<KeyEvent> seen;

LRESULT CALLBACK Watch(int code, WPARAM message, LPARAM data) {
  if (code == HC_ACTION) {
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
    std::lock_guard guard(seenLock);
    seen.push_back({message, key->vkCode, (key->flags & LLKHF_INJECTED) != 0});
  }
  return CallNextHookEx(nullptr, code, message, data);
}

// A low-level hook is called on the thread that set it, while that thread pumps messages.
class KeyboardWatch {
 public:
  KeyboardWatch() {
    thread_ = std::thread([this] {
      HHOOK hook = SetWindowsHookExA(WH_KEYBOARD_LL, Watch, GetModuleHandleA(nullptr), 0);
      MSG msg;
      PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue, for WM_QUIT
      hooked_ = hook != nullptr;
      id_ = GetCurrentThreadId();
      SetEvent(ready_);
      while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
      if (hook) UnhookWindowsHookEx(hook);
    });
    WaitForSingleObject(ready_, 10000);
  }
  ~KeyboardWatch() {
    PostThreadMessageA(id_, WM_QUIT, 0, 0);
    thread_.join();
    CloseHandle(ready_);
  }
  bool hooked() const { return hooked_; }

 private:
  HANDLE ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread thread_;
  DWORD id_ = 0;
  bool hooked_ = false;
};

TEST(DesktopToClipboard, SendsExactlyOnePrintScreenPress) {
  ORVIX* orvix = host::New<ORVIX>();
  {
    KeyboardWatch watch;
    ASSERT_TRUE(watch.hooked());
    orvix->CAPTUREDESKTOPTOCLIPBOARD();
    Sleep(300);  // room for any further event to show up
  }
  std::vector<KeyEvent> events;
  {
    std::lock_guard guard(seenLock);
    events = seen;
  }
  EXPECT_EQ(events, (std::vector<KeyEvent>{{WM_KEYDOWN, VK_SNAPSHOT, true}}));
  // The key is left pressed; let it go so the next test finds the keyboard as usual.
  keybd_event(VK_SNAPSHOT, 0, KEYEVENTF_KEYUP, 0);
  host::Dispose(orvix);
}

}  // namespace
