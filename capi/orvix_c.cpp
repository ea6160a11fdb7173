// The flat interface: each function forwards to the object's own operation (so a derived
// class's replacement would be used), and keeps exceptions on this side of the boundary.
#include "capi/orvix_c.h"

#include <map>
#include <mutex>

#include "core/handles.h"
#include "core/orvix.h"

namespace {

ORVIX* Object(void* image) { return static_cast<ORVIX*>(image); }

template <class Result, class Work>
Result Guarded(Result failure, Work work) noexcept {
  try {
    return work();
  } catch (...) {
    return failure;
  }
}

// Operations of the class work on the host's current target; a foreign window is made the
// target for the call through a host record that forgets it afterwards. 0 when the handle
// names no window.
template <class Work>
long WithTarget(long window, Work work) {
  host::Window* adopted = host::AdoptWindow(window);
  if (!adopted) return 0;
  host::Window* previous = host::Target();
  host::SetTarget(adopted);
  long result = work();
  host::SetTarget(previous);
  host::CloseWindow(adopted);
  return result;
}

template <class Capture>
int OnWindow(void* image, long window, Capture capture) noexcept {
  ORVIX* o = Object(image);
  if (!o) return 0;
  return Guarded(0, [&] {
    if (window == 0) {
      if (!host::Target()) return 0;
      capture(o);
      return 1;
    }
    return static_cast<int>(WithTarget(window, [&] {
      capture(o);
      return 1L;
    }));
  });
}

// Windows gives a clipboard opened without an owner window no owner at EmptyClipboard, and
// then refuses SetClipboardData. A program of this interface has no host window to lend, so
// each object gets a hidden window of its own at its first copy, destroyed with the object
// (or, when that happens on another thread, with the thread that made it). The copy stays
// readable after its owner goes: the bitmap is handed over at once, never rendered late on
// the owner's request, so the system keeps it.
std::mutex ownersLock;
std::map<void*, orvix::UniqueWindow> owners;

long ClipboardOwner(void* image) {
  std::lock_guard guard(ownersLock);
  orvix::UniqueWindow& owner = owners[image];
  if (!owner)
    owner.reset(CreateWindowExA(0, "STATIC", "orvix clipboard", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                nullptr, nullptr, nullptr));
  return reinterpret_cast<long>(owner.get());
}

std::mutex callbackLock;
orvix_message_callback callback = nullptr;
void* callbackContext = nullptr;

void ForwardMessage(const char* text, const char* caption, long icon, void*) {
  orvix_message_callback target;
  void* context;
  {
    std::lock_guard guard(callbackLock);
    target = callback;
    context = callbackContext;
  }
  if (target) target(text, caption, icon, context);
}

}  // namespace

extern "C" {

void* ORVIX_CALL orvix_create(void) {
  return Guarded<void*>(nullptr, [] { return host::New<ORVIX>(); });
}

void ORVIX_CALL orvix_destroy(void* image) {
  ORVIX* o = Object(image);
  Guarded(0, [&] {
    {
      std::lock_guard guard(ownersLock);
      owners.erase(image);
    }
    host::Dispose(o);
    return 0;
  });
}

int ORVIX_CALL orvix_engine_loaded(void* image) {
  return image && Object(image)->ENGINELOADED == 1 ? 1 : 0;
}

long ORVIX_CALL orvix_convert(void* image, const char* source, const char* destination) {
  if (!image) return 0;
  return Guarded(0L, [&] { return Object(image)->CONVERTIMAGE(source, destination); });
}

long ORVIX_CALL orvix_convert_gray(void* image, const char* source, const char* destination) {
  if (!image) return 0;
  return Guarded(0L, [&] { return Object(image)->CONVERTTOGRAYSCALEIMAGE(source, destination); });
}

long ORVIX_CALL orvix_copy_to_clipboard(void* image, const char* file) {
  if (!image) return 0;
  return Guarded(0L, [&] {
    return WithTarget(ClipboardOwner(image), [&] { return Object(image)->COPYTOCLIPBOARD(file); });
  });
}

long ORVIX_CALL orvix_save_resource(void* image, const char* name, const char* file,
                                    const char* library) {
  if (!image) return 0;
  return Guarded(0L, [&] {
    return library ? Object(image)->SAVERESOURCETOFILE(name, file, library)
                   : Object(image)->SAVERESOURCETOFILE(name, file);
  });
}

int ORVIX_CALL orvix_capture_desktop(void* image, const char* file) {
  if (!image) return 0;
  return Guarded(0, [&] {
    Object(image)->CAPTUREDESKTOPTOBMP(file);
    return 1;
  });
}

int ORVIX_CALL orvix_capture_window(void* image, long window, const char* file) {
  return OnWindow(image, window, [&](ORVIX* o) { o->CAPTUREWINDOWTOBMP(file); });
}

int ORVIX_CALL orvix_capture_client(void* image, long window, const char* file) {
  return OnWindow(image, window, [&](ORVIX* o) { o->CAPTURECLIENTTOBMP(file); });
}

int ORVIX_CALL orvix_capture_client_rect(void* image, long window, const char* file, long left,
                                         long top, long width, long height) {
  return OnWindow(image, window, [&](ORVIX* o) {
    o->CAPTURECLIENTRECTTOBMP(file, left, top, width, height);
  });
}

void ORVIX_CALL orvix_set_message_callback(orvix_message_callback target, void* context) {
  {
    std::lock_guard guard(callbackLock);
    callback = target;
    callbackContext = context;
  }
  host::SetMessageSink(target ? ForwardMessage : nullptr, nullptr);
}

}  // extern "C"
