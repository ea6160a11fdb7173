// The flat interface: each function forwards to the object's own operation (so a derived
// class's replacement would be used), and keeps exceptions on this side of the boundary.
#include "capi/orvix_c.h"

#include <cstdio>
#include <mutex>

#include "convert/conversion_settings.h"
#include "core/orvix.h"
#include "core/picture_info.h"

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

// The captures of the class work on the host's current target; a foreign window is made the
// target for the call through a host record that forgets it afterwards.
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
    host::Window* adopted = host::AdoptWindow(window);
    if (!adopted) return 0;
    host::Window* previous = host::Target();
    host::SetTarget(adopted);
    capture(o);
    host::SetTarget(previous);
    host::CloseWindow(adopted);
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
  {
    std::lock_guard guard(callbackLock);
    callback = target;
    callbackContext = context;
  }
  host::SetMessageSink(target ? ForwardMessage : nullptr, nullptr);
}

// ---- Conversion settings and picture information

long ORVIX_CALL orvix_convert_ex(void* image, const char* source, const char* destination,
                                 long quality, long width, long height, long flags,
                                 long* frames) {
  if (frames) *frames = 0;
  if (!image || quality < 0 || quality > 100 || width < 0 || height < 0 ||
      (width == 0) != (height == 0))
    return 0;
  return Guarded(0L, [&] {
    orvix::ConversionSettings settings;
    settings.quality = static_cast<ULONG>(quality);
    settings.width = static_cast<ULONG>(width);
    settings.height = static_cast<ULONG>(height);
    settings.exactSize = flags & ORVIX_EXACT_SIZE;
    settings.autoOrient = flags & ORVIX_AUTO_ORIENT;
    settings.gray = flags & ORVIX_GRAY;
    ULONG count = 0;
    LONG done = orvix::ConvertWithSettings(*Object(image), source, destination, settings, &count);
    if (frames) *frames = static_cast<long>(count);
    return done;
  });
}

long ORVIX_CALL orvix_get_picture_info(void* image, const char* file, orvix_picture_info* info) {
  if (!image || !info) return 0;
  return Guarded(0L, [&] {
    auto facts = orvix::DescribePicture(*Object(image), file);
    if (!facts) return 0L;
    orvix_picture_info got{};
    std::snprintf(got.format, sizeof got.format, "%s", facts->format.c_str());
    std::snprintf(got.pixel_format, sizeof got.pixel_format, "%s", facts->pixelFormat.c_str());
    got.width = static_cast<long>(facts->width);
    got.height = static_cast<long>(facts->height);
    got.resolution_x = facts->resolutionX;
    got.resolution_y = facts->resolutionY;
    got.frames = static_cast<long>(facts->frames);
    got.orientation = facts->orientation;
    *info = got;
    return 1L;
  });
}

}  // extern "C"
