// The host's message box, and the sink that tests and console tools put in its place.
#include <windows.h>

#include <mutex>

#include "internal.h"

namespace host {

namespace {
std::mutex lock;
MessageSink sink = nullptr;
void* sinkContext = nullptr;
}  // namespace

void SetMessageSink(MessageSink s, void* context) try {
  std::lock_guard guard(lock);
  sink = s;
  sinkContext = context;
} catch (...) {
  Failed();
}

void Message(Str text, Str caption, LONG icon) try {
  std::string t(text.view()), c(caption.view());
  MessageSink s;
  void* context;
  {
    std::lock_guard guard(lock);
    s = sink;
    context = sinkContext;
  }
  if (s) {
    s(t.c_str(), c.c_str(), icon, context);
    return;
  }
  for (char& ch : t)
    if (ch == '|') ch = '\n';
  UINT style = MB_OK | (icon == IconAsterisk ? MB_ICONASTERISK : 0);
  MessageBoxA(nullptr, t.c_str(), c.c_str(), style);
} catch (...) {
  Failed();
}

}  // namespace host
