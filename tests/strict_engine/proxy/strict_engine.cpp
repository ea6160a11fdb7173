// The strict engine: a gdiplus.dll for the tests that passes every call on to the platform's
// real engine and holds its callers to rules of Windows' engine that Wine's does not keep:
// - no drawing context on a bitmap of a format Windows cannot draw into (OutOfMemory);
// - a picture made from a file keeps that file open, sharing reads only, until it is disposed;
// - a file name whose full path is 260 characters or more is refused (a fault);
// - every call made while no start is in force fails with GdiplusNotInitialized, and a
//   shutdown while engine objects of its start still live is a fault.
// Faults (refused calls among them) go to standard error and are appended to the file that
// ORVIX_STRICT_FAULTS names, which the strict pass of scripts/test.sh reports.
// The entries of STRICT_WRAPPED are implemented here; every other name of the engine is a
// generated thunk (strict_thunks.cpp) that asks strict_entry for the real one.
#include <windows.h>
#include <gdiplus.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iterator>
#include <new>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/handles.h"
#include "wrapped_entries.h"

using namespace Gdiplus;

extern "C" {
extern const char* const strict_thunk_names[];
extern void* strict_thunk_entries[];
extern const int strict_thunk_count;
}

namespace {

namespace flat {
using namespace Gdiplus;
using namespace Gdiplus::DllExports;
}  // namespace flat

// The real entries this file calls, typed by the platform's own declarations.
#define STRICT_HELPERS(X) X(GdipGetImageType) X(GdipGetImagePixelFormat)
struct Real {
#define STRICT_REAL(name) decltype(&flat::name) name = nullptr;
  STRICT_WRAPPED(STRICT_REAL)
  STRICT_HELPERS(STRICT_REAL)
#undef STRICT_REAL
} real;

// Every entry may be called with the process's memory exhausted (the tests do so on purpose),
// so nothing on the way of a call allocates where a failure would throw out of this module:
// a fault is told from a fixed buffer, and what cannot be recorded goes untracked.
void Fault(const char* what, const char* detail = "") {
  char line[2048];
  int length = std::snprintf(line, sizeof line, "strict engine: %s%s (in %s)\n", what, detail,
                             GetCommandLineA());
  DWORD size = length < 0 ? 0 : std::min<DWORD>(static_cast<DWORD>(length), sizeof line - 1);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, size, &written, nullptr);
  char log[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("ORVIX_STRICT_FAULTS", log, sizeof log);
  if (n == 0 || n >= sizeof log) return;
  // Appends from several processes at once land whole.
  HANDLE h = CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, 0, nullptr);
  orvix::UniqueKernelHandle file = orvix::OwnedFile(h);
  if (file) WriteFile(file.get(), line, size, &written, nullptr);
}

// A module's run time makes a thread's exception state at the thread's first throw in it, and
// without memory then it ends the process: a start, which always precedes the calls that may
// have to throw, makes it while there is memory.
// In a frame of its own: inlined into GdiplusStartup, its handler found rbp not restored in a
// 64-bit process run under a debugger (as the fuzz run's children are) and wrote through it.
[[gnu::noinline]] void ReadyTheUnwinder() {
  thread_local bool ready = false;
  if (ready) return;
  try {
    throw ready;
  } catch (bool) {
    ready = true;
  }
}

// The real engine, bound at the first start: every call before one is refused anyway. It
// stays loaded for the life of the process.
bool Bind() {
  static const bool bound = [] {
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&Fault), &self);
    HMODULE engine = LoadLibraryA("C:\\windows\\system32\\gdiplus.dll");
    if (!engine || engine == self) {
      Fault("the real engine could not be loaded");
      return false;
    }
    bool all = true;
    auto resolve = [&](auto& entry, const char* name) {
      entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(
          reinterpret_cast<void*>(GetProcAddress(engine, name)));
      all = all && entry;
    };
#define STRICT_RESOLVE(name) resolve(real.name, #name);
    STRICT_WRAPPED(STRICT_RESOLVE)
    STRICT_HELPERS(STRICT_RESOLVE)
#undef STRICT_RESOLVE
    for (int i = 0; i < strict_thunk_count; ++i)
      strict_thunk_entries[i] =
          reinterpret_cast<void*>(GetProcAddress(engine, strict_thunk_names[i]));
    if (!all) Fault("the real engine lacks an entry that the strict engine wraps");
    return all;
  }();
  return bound;
}

std::atomic<int> inForce{0};  // live starts

std::mutex lock;  // guards what follows
struct Start {
  ULONG_PTR realToken;
  DWORD thread;
};
std::map<ULONG_PTR, Start> starts;  // the live starts by the token handed out, oldest first
ULONG_PTR lastToken = 0;
struct Made {
  const char* by;
  ULONG_PTR start;
};
std::map<void*, Made> objects;  // live engine objects and the start each belongs to
std::map<void*, orvix::UniqueKernelHandle> heldFiles;  // the source files of pictures

// An object belongs to the newest live start of the thread that made it, else to the newest
// start of the process. Needs the lock.
ULONG_PTR CurrentStart() {
  for (auto s = starts.rbegin(); s != starts.rend(); ++s)
    if (s->second.thread == GetCurrentThreadId()) return s->first;
  return starts.empty() ? 0 : starts.rbegin()->first;
}

bool Started(const char* name) {
  if (inForce > 0) return true;
  Fault(name, " called with no engine start in force");
  return false;
}

GpStatus Track(GpStatus status, void* object, const char* by,
               orvix::UniqueKernelHandle file = {}) {
  if (status != Ok || !object) return status;
  std::lock_guard guard(lock);
  try {
    objects[object] = {by, CurrentStart()};
    if (file) heldFiles[object] = std::move(file);
  } catch (const std::bad_alloc&) {
    // No memory for the record: the object lives on unwatched (and its file unheld).
  }
  return status;
}

// Forgets an object that is being disposed; gives back the file it holds, to be closed after.
orvix::UniqueKernelHandle Forget(void* object) {
  std::lock_guard guard(lock);
  objects.erase(object);
  auto held = heldFiles.find(object);
  if (held == heldFiles.end()) return {};
  orvix::UniqueKernelHandle file = std::move(held->second);
  heldFiles.erase(held);
  return file;
}

// The shapes of the wrapped entries: a maker of an object (returned through its last
// argument), a maker from a file, and a disposer.
template <class T, class Call>
GpStatus Make(const char* name, T** out, Call call) {
  if (!Started(name)) return GdiplusNotInitialized;
  GpStatus status = call();
  return Track(status, out ? *out : nullptr, name);
}

// A program that is not long-path aware gets no file whose full path has MAX_PATH (260)
// characters or more from Windows ("Maximum File Path Limitation"); Wine opens it. What the
// engine answers then is what it answers for any file it cannot open: OutOfMemory for a
// picture read from one (as for a missing file: the negative cases of the libgdiplus tests,
// which run against Windows' engine too), Win32Error ("the method generated a Win32 error",
// the Status documentation) for the other calls that name a file.
bool PathAllowed(const char* name, const WCHAR* file) {
  if (!file || GetFullPathNameW(file, 0, nullptr, nullptr) <= MAX_PATH) return true;
  Fault(name, " given a file name whose full path has 260 characters or more");
  return false;
}

// The other entries that name a file: refused as Windows refuses the name.
template <class Call>
GpStatus WithFileName(const char* name, const WCHAR* file, GpStatus refusal, Call call) {
  if (!Started(name)) return GdiplusNotInitialized;
  if (!PathAllowed(name, file)) return refusal;
  return call();
}

// Windows opens the file sharing reads only and keeps it open for the picture's life; a
// file it cannot open so gives no picture.
template <class T, class Call>
GpStatus MakeFromFile(const char* name, const WCHAR* file, T** out, Call call) {
  if (!Started(name)) return GdiplusNotInitialized;
  if (!PathAllowed(name, file)) return OutOfMemory;
  HANDLE h = file ? CreateFileW(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                nullptr)
                  : INVALID_HANDLE_VALUE;
  orvix::UniqueKernelHandle held = orvix::OwnedFile(h);
  GpStatus status = call();
  if (status == Ok && !held) {
    real.GdipDisposeImage(*out);
    *out = nullptr;
    return Win32Error;
  }
  return Track(status, out ? *out : nullptr, name, std::move(held));
}

template <class Call>
GpStatus Dispose(const char* name, void* object, Call call) {
  if (!Started(name)) return GdiplusNotInitialized;
  orvix::UniqueKernelHandle file = Forget(object);  // closed once the picture is gone
  return call();
}

bool Drawable(PixelFormat format) {
  switch (format) {
    case PixelFormatUndefined:
    case PixelFormat1bppIndexed:
    case PixelFormat4bppIndexed:
    case PixelFormat8bppIndexed:
    case PixelFormat16bppGrayScale:
    case PixelFormat16bppARGB1555:
      return false;
    default:
      return true;
  }
}

}  // namespace

extern "C" {

// Tells a program that this module is the strict engine: Wine names its own engine after a
// gdiplus.dll it found beside the program, so the file name does not tell.
__declspec(dllexport) void StrictEngine() {}

// For the thunks: the real entry of thunk i, or null when the call is refused.
void* strict_entry(int i) { return inForce > 0 ? strict_thunk_entries[i] : nullptr; }

// For the thunks: what a refused call of thunk i returns. The entries without a status give
// null.
ULONG_PTR strict_refusal(int i) {
  std::string_view name = strict_thunk_names[i];
  if (inForce > 0) return NotImplemented;  // the real engine lacks it
  Started(strict_thunk_names[i]);
  bool noStatus = name == "GdipAlloc" || name == "GdipFree" || name == "GdipCreateHalftonePalette";
  return noStatus ? 0 : GdiplusNotInitialized;
}

#define STRICT_EXPORT __declspec(dllexport) GpStatus WINGDIPAPI

STRICT_EXPORT GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input,
                             GdiplusStartupOutput* output) {
  if (!Bind()) return Win32Error;
  if (!token) return InvalidParameter;
  ReadyTheUnwinder();
  ULONG_PTR realToken = 0;
  GpStatus status = real.GdiplusStartup(&realToken, input, output);
  if (status != Ok) return status;
  std::lock_guard guard(lock);
  try {
    starts[lastToken + 1] = {realToken, GetCurrentThreadId()};
  } catch (const std::bad_alloc&) {
    real.GdiplusShutdown(realToken);
    return OutOfMemory;  // as the engine answers when it has none
  }
  *token = ++lastToken;
  ++inForce;
  return Ok;
}

__declspec(dllexport) VOID WINGDIPAPI GdiplusShutdown(ULONG_PTR token) {
  ULONG_PTR realToken = 0;
  // The makers of the objects still alive, with their counts: each is a wrapped entry.
  struct Alive {
    const char* by;
    int n;
  } alive[64] = {};
  int count = 0;
  {
    std::lock_guard guard(lock);
    auto start = starts.find(token);
    if (start == starts.end()) {
      Fault("GdiplusShutdown of a token that is no live start");
      return;
    }
    realToken = start->second.realToken;
    starts.erase(start);
    --inForce;
    for (auto o = objects.begin(); o != objects.end();) {
      if (o->second.start != token) {
        ++o;
        continue;
      }
      Alive* a = alive;
      while (a->by && a->by != o->second.by && a + 1 < std::end(alive)) ++a;
      a->by = o->second.by;
      ++a->n;
      ++count;
      o = objects.erase(o);
    }
  }
  if (count) {
    char what[1024];
    int at = std::snprintf(what, sizeof what,
                           "GdiplusShutdown with %d engine object(s) of its start alive, made by",
                           count);
    for (const Alive* a = alive; a->by && at > 0 && at < int(sizeof what); ++a)
      at += std::snprintf(what + at, sizeof what - at, " %s x%d", a->by, a->n);
    Fault(what);
  }
  real.GdiplusShutdown(realToken);
}

STRICT_EXPORT GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics) {
  return Make(__func__, graphics, [&] {
    ImageType type = ImageTypeUnknown;
    PixelFormat format = PixelFormatUndefined;
    // A refusal leaves the out-parameter as it was.
    if (real.GdipGetImageType(image, &type) == Ok && type == ImageTypeBitmap &&
        real.GdipGetImagePixelFormat(image, &format) == Ok && !Drawable(format))
      return OutOfMemory;
    return real.GdipGetImageGraphicsContext(image, graphics);
  });
}

STRICT_EXPORT GdipLoadImageFromFile(const WCHAR* file, GpImage** image) {
  return MakeFromFile(__func__, file, image,
                      [&] { return real.GdipLoadImageFromFile(file, image); });
}

STRICT_EXPORT GdipLoadImageFromFileICM(const WCHAR* file, GpImage** image) {
  return MakeFromFile(__func__, file, image,
                      [&] { return real.GdipLoadImageFromFileICM(file, image); });
}

STRICT_EXPORT GdipCreateBitmapFromFile(const WCHAR* file, GpBitmap** bitmap) {
  return MakeFromFile(__func__, file, bitmap,
                      [&] { return real.GdipCreateBitmapFromFile(file, bitmap); });
}

STRICT_EXPORT GdipCreateBitmapFromFileICM(const WCHAR* file, GpBitmap** bitmap) {
  return MakeFromFile(__func__, file, bitmap,
                      [&] { return real.GdipCreateBitmapFromFileICM(file, bitmap); });
}

STRICT_EXPORT GdipCreateMetafileFromFile(const WCHAR* file, GpMetafile** metafile) {
  return WithFileName(__func__, file, OutOfMemory,
                      [&] { return real.GdipCreateMetafileFromFile(file, metafile); });
}

STRICT_EXPORT GdipCreateMetafileFromWmfFile(const WCHAR* file,
                                            const WmfPlaceableFileHeader* header,
                                            GpMetafile** metafile) {
  return WithFileName(__func__, file, OutOfMemory, [&] {
    return real.GdipCreateMetafileFromWmfFile(file, header, metafile);
  });
}

STRICT_EXPORT GdipGetMetafileHeaderFromFile(const WCHAR* file, MetafileHeader* header) {
  return WithFileName(__func__, file, OutOfMemory,
                      [&] { return real.GdipGetMetafileHeaderFromFile(file, header); });
}

STRICT_EXPORT GdipSaveImageToFile(GpImage* image, const WCHAR* file, const CLSID* encoder,
                                  const EncoderParameters* parameters) {
  return WithFileName(__func__, file, Win32Error,
                      [&] { return real.GdipSaveImageToFile(image, file, encoder, parameters); });
}

STRICT_EXPORT GdipCreateStreamOnFile(const WCHAR* file, UINT access, IStream** stream) {
  return WithFileName(__func__, file, Win32Error,
                      [&] { return real.GdipCreateStreamOnFile(file, access, stream); });
}

STRICT_EXPORT GdipRecordMetafileFileName(const WCHAR* file, HDC dc, EmfType type,
                                         const GpRectF* frame, MetafileFrameUnit unit,
                                         const WCHAR* description, GpMetafile** metafile) {
  return WithFileName(__func__, file, Win32Error, [&] {
    return real.GdipRecordMetafileFileName(file, dc, type, frame, unit, description, metafile);
  });
}

STRICT_EXPORT GdipRecordMetafileFileNameI(const WCHAR* file, HDC dc, EmfType type,
                                          const GpRect* frame, MetafileFrameUnit unit,
                                          const WCHAR* description, GpMetafile** metafile) {
  return WithFileName(__func__, file, Win32Error, [&] {
    return real.GdipRecordMetafileFileNameI(file, dc, type, frame, unit, description, metafile);
  });
}

STRICT_EXPORT GdipConvertToEmfPlusToFile(const GpGraphics* graphics, GpMetafile* metafile,
                                         BOOL* conversionFailed, const WCHAR* file,
                                         EmfType type, const WCHAR* description,
                                         GpMetafile** out) {
  return WithFileName(__func__, file, Win32Error, [&] {
    return real.GdipConvertToEmfPlusToFile(graphics, metafile, conversionFailed, file, type,
                                           description, out);
  });
}

STRICT_EXPORT GdipSetImageAttributesOutputChannelColorProfile(GpImageAttributes* attributes,
                                                              ColorAdjustType type, BOOL enable,
                                                              const WCHAR* file) {
  return WithFileName(__func__, file, Win32Error, [&] {
    return real.GdipSetImageAttributesOutputChannelColorProfile(attributes, type, enable, file);
  });
}

STRICT_EXPORT GdipPrivateAddFontFile(GpFontCollection* collection, const WCHAR* file) {
  return WithFileName(__func__, file, Win32Error,
                      [&] { return real.GdipPrivateAddFontFile(collection, file); });
}

STRICT_EXPORT GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format,
                                        BYTE* scan0, GpBitmap** bitmap) {
  return Make(__func__, bitmap, [&] {
    return real.GdipCreateBitmapFromScan0(width, height, stride, format, scan0, bitmap);
  });
}

STRICT_EXPORT GdipCreateBitmapFromStream(IStream* stream, GpBitmap** bitmap) {
  return Make(__func__, bitmap, [&] { return real.GdipCreateBitmapFromStream(stream, bitmap); });
}

STRICT_EXPORT GdipCreateBitmapFromGraphics(INT width, INT height, GpGraphics* graphics,
                                           GpBitmap** bitmap) {
  return Make(__func__, bitmap, [&] {
    return real.GdipCreateBitmapFromGraphics(width, height, graphics, bitmap);
  });
}

STRICT_EXPORT GdipCreateBitmapFromGdiDib(const BITMAPINFO* info, VOID* bits, GpBitmap** bitmap) {
  return Make(__func__, bitmap,
              [&] { return real.GdipCreateBitmapFromGdiDib(info, bits, bitmap); });
}

STRICT_EXPORT GdipCreateBitmapFromHBITMAP(HBITMAP source, HPALETTE palette, GpBitmap** bitmap) {
  return Make(__func__, bitmap,
              [&] { return real.GdipCreateBitmapFromHBITMAP(source, palette, bitmap); });
}

STRICT_EXPORT GdipCloneImage(GpImage* image, GpImage** clone) {
  return Make(__func__, clone, [&] { return real.GdipCloneImage(image, clone); });
}

STRICT_EXPORT GdipCloneBitmapAreaI(INT x, INT y, INT width, INT height, PixelFormat format,
                                   GpBitmap* source, GpBitmap** clone) {
  return Make(__func__, clone, [&] {
    return real.GdipCloneBitmapAreaI(x, y, width, height, format, source, clone);
  });
}

STRICT_EXPORT GdipCreateImageAttributes(GpImageAttributes** attributes) {
  return Make(__func__, attributes, [&] { return real.GdipCreateImageAttributes(attributes); });
}

STRICT_EXPORT GdipCreateFromHDC(HDC dc, GpGraphics** graphics) {
  return Make(__func__, graphics, [&] { return real.GdipCreateFromHDC(dc, graphics); });
}

STRICT_EXPORT GdipCreateSolidFill(ARGB colour, GpSolidFill** brush) {
  return Make(__func__, brush, [&] { return real.GdipCreateSolidFill(colour, brush); });
}

STRICT_EXPORT GdipDisposeImage(GpImage* image) {
  return Dispose(__func__, image, [&] { return real.GdipDisposeImage(image); });
}

STRICT_EXPORT GdipDeleteGraphics(GpGraphics* graphics) {
  return Dispose(__func__, graphics, [&] { return real.GdipDeleteGraphics(graphics); });
}

STRICT_EXPORT GdipDisposeImageAttributes(GpImageAttributes* attributes) {
  return Dispose(__func__, attributes, [&] { return real.GdipDisposeImageAttributes(attributes); });
}

STRICT_EXPORT GdipDeleteBrush(GpBrush* brush) {
  return Dispose(__func__, brush, [&] { return real.GdipDeleteBrush(brush); });
}

}  // extern "C"
