// The flat interface: each function forwards to the object's own operation (so a derived
// class's replacement would be used), and keeps exceptions on this side of the boundary.
#include "capi/orvix_c.h"

#include <mutex>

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

// A foreign window, through a host record, as this thread's own target for the length of a
// call: captures on other threads keep theirs.
class AdoptedTarget {
 public:
  explicit AdoptedTarget(long window) : window_(host::AdoptWindow(window)) {
    if (window_) host::SetThreadTarget(window_);
  }
  ~AdoptedTarget() { host::CloseWindow(window_); }  // the thread's target goes with the record
  AdoptedTarget(const AdoptedTarget&) = delete;
  AdoptedTarget& operator=(const AdoptedTarget&) = delete;
  // Without memory for either, the host leaves the thread's target as it was.
  explicit operator bool() const { return window_ && host::Target() == window_; }

 private:
  host::Window* window_;
};

// The captures of the class work on the host's current target.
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
    AdoptedTarget adopted(window);
    if (!adopted) return 0;
    capture(o);
    return 1;
  });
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
  return Guarded(0L, [&] { return Object(image)->COPYTOCLIPBOARD(file); });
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
  Guarded(0, [&] {
    {
      std::lock_guard guard(callbackLock);
      callback = target;
      callbackContext = context;
    }
    host::SetMessageSink(target ? ForwardMessage : nullptr, nullptr);
    return 0;
  });
}

}  // extern "C"
