// The flat interface: each function forwards to the object's own operation (so a derived
// class's replacement would be used), and keeps exceptions on this side of the boundary.
#include "capi/orvix_c.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>

#include "convert/conversion_settings.h"
#include "core/format_table.h"
#include "base/handles.h"
#include "core/orvix.h"
#include "core/picture_info.h"
#include "sources/blob_staging.h"
#include "sources/clipboard_import.h"
#include "core/temp_files.h"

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
    // A program outside the host has no current target unless it made one: say so, rather
    // than return 0 without a word.
    if (window == 0) {
      if (!host::Target()) {
        host::Message("No window to capture: pass a window handle, or make a window the current target");
        return 0;
      }
      capture(o);
      return 1;
    }
    AdoptedTarget adopted(window);
    if (!adopted) {
      host::Message("No window to capture: the handle names no window");
      return 0;
    }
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

// The whole of a file in a block of memory that orvix_free releases, when its size is an
// orvix_size (on x86, a long).
bool ReadIntoMemory(const std::string& file, void** bytes, orvix_size* size) {
  orvix::UniqueKernelHandle handle = orvix::OwnedFile(CreateFileA(
      file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
      nullptr));
  LARGE_INTEGER length{};
  if (!handle || !GetFileSizeEx(handle.get(), &length) || length.QuadPart <= 0 ||
      length.QuadPart > std::numeric_limits<orvix_size>::max())
    return false;
  auto count = static_cast<std::size_t>(length.QuadPart);
  std::unique_ptr<void, decltype(&std::free)> block(std::malloc(count), std::free);
  if (!block) return false;
  // ReadFile counts in a DWORD: the file is read in pieces of 1 GB.
  for (std::size_t done = 0; done < count;) {
    auto want = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(handle.get(), static_cast<char*>(block.get()) + done, want, &got, nullptr) ||
        got != want)
      return false;
    done += got;
  }
  *bytes = block.release();
  *size = static_cast<orvix_size>(count);
  return true;
}

// The class's conversions fail without a word when the source yields no picture; a program
// of this interface is told why, in the tool's words. A failure of the destination is the
// class's to report.
long SayWhenTheSourceGaveNoPicture(ORVIX& o, const char* source, long done) {
  if (done || !o.ENGINELOADED || !source || !*source) return done;
  DWORD attributes = GetFileAttributesA(source);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
    host::Message(std::string(source) + ": no such file");
  else if (!orvix::DescribeDecodedPicture(o, source))
    host::Message(std::string(source) + ": not a picture the engine reads");
  return done;
}

struct BlobOwner {
  void operator()(host::Blob* b) const { host::DisposeBlob(b); }
};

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

const char* ORVIX_CALL orvix_version(void) { return ORVIX_VERSION; }

long ORVIX_CALL orvix_convert(void* image, const char* source, const char* destination) {
  if (!image) return 0;
  return Guarded(0L, [&] {
    return SayWhenTheSourceGaveNoPicture(*Object(image), source,
                                         Object(image)->CONVERTIMAGE(source, destination));
  });
}

long ORVIX_CALL orvix_convert_gray(void* image, const char* source, const char* destination) {
  if (!image) return 0;
  return Guarded(0L, [&] {
    return SayWhenTheSourceGaveNoPicture(
        *Object(image), source, Object(image)->CONVERTTOGRAYSCALEIMAGE(source, destination));
  });
}

long ORVIX_CALL orvix_copy_to_clipboard(void* image, const char* file) {
  if (!image) return 0;
  return Guarded(0L, [&] {
    // Without a target window the object lends the clipboard a hidden window of its own.
    return Object(image)->COPYTOCLIPBOARD(file);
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

// The clipboard to a file, and conversions through memory.

long ORVIX_CALL orvix_paste_from_clipboard(void* image, const char* file) {
  if (!image) return 0;
  return Guarded(0L, [&] { return orvix::SaveClipboardPicture(*Object(image), file); });
}

long ORVIX_CALL orvix_convert_from_memory(void* image, const void* bytes, orvix_size size,
                                          const char* destination) {
  if (!image || !bytes || size <= 0) return 0;
  return Guarded(0L, [&] {
    // The bytes are staged as a BLOB's are, and converted from the staged file.
    std::unique_ptr<host::Blob, BlobOwner> blob(
        host::NewBlob(host::Str(static_cast<const char*>(bytes), static_cast<std::size_t>(size))));
    return orvix::Staged(blob.get(), [&](host::Str name) {
      return Object(image)->CONVERTIMAGE(name, destination);
    });
  });
}

long ORVIX_CALL orvix_convert_to_memory(void* image, const char* source, const char* format,
                                        void** bytes, orvix_size* size) {
  if (!bytes || !size) return 0;
  *bytes = nullptr;
  *size = 0;
  if (!image) return 0;
  return Guarded(0L, [&] {
    std::string ending = format ? format : "";
    if (ending.empty() || ending[0] != '.') ending.insert(0, ".");
    if (orvix::LookUpFormat(ending).empty()) return 0L;
    orvix::TypedTempFile converted = orvix::ReserveTypedTempName(ending);
    if (converted.empty() || Object(image)->CONVERTIMAGE(source, converted.name()) != 1)
      return 0L;
    return ReadIntoMemory(converted.name(), bytes, size) ? 1L : 0L;
  });
}

void ORVIX_CALL orvix_free(void* bytes) { std::free(bytes); }

// ---- Conversion settings and picture information

long ORVIX_CALL orvix_convert_ex(void* image, const char* source, const char* destination,
                                 long quality, long width, long height, long flags,
                                 long* frames) {
  if (frames) *frames = 0;
  const bool percent = flags & ORVIX_PERCENT;
  if (!image || quality < 0 || quality > 100 || width < 0 || height < 0 ||
      (percent && (width == 0 || height == 0)) ||
      ((flags & ORVIX_AUTO_ORIENT) && (flags & ORVIX_NO_AUTO_ORIENT)))
    return 0;
  return Guarded(0L, [&] {
    orvix::ConversionSettings settings;
    settings.quality = static_cast<ULONG>(quality);
    settings.width = static_cast<ULONG>(width);
    settings.height = static_cast<ULONG>(height);
    settings.exactSize = flags & ORVIX_EXACT_SIZE;
    settings.percent = percent;
    settings.shrinkOnly = flags & ORVIX_SHRINK_ONLY;
    settings.enlargeOnly = flags & ORVIX_ENLARGE_ONLY;
    settings.autoOrient = !(flags & ORVIX_NO_AUTO_ORIENT);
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

long ORVIX_CALL orvix_reads_picture(void* image, const char* file) {
  if (!image) return 0;
  return Guarded(0L, [&] {
    return orvix::DescribeDecodedPicture(*Object(image), file) ? 1L : 0L;
  });
}

}  // extern "C"
