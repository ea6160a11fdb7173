// The imaging engine binding: the module-wide table of engine entry points, resolved by name
// at construction, the engine scope that brackets each operation's engine work, and owners
// for engine objects that release them through the table.
#pragma once

#include <windows.h>
#include <gdiplus.h>

#include "base/handles.h"

#include "export.h"

namespace orvix::engine {

namespace flat {
using namespace Gdiplus;
using namespace Gdiplus::DllExports;
}  // namespace flat

#include "core/engine_entries.h"

// Each entry is typed by the platform's own declaration, so its signature and calling
// convention cannot drift from the header.
struct Table {
#define ORVIX_ENGINE_FIELD(name) decltype(&flat::name) name = nullptr;
  ORVIX_ENGINE_ENTRIES(ORVIX_ENGINE_FIELD)
  ORVIX_ENGINE_OPTIONAL(ORVIX_ENGINE_FIELD)
#undef ORVIX_ENGINE_FIELD
};

// The module-wide table. A construction resolves a table of its own and publishes it only when
// it is complete; while any bound object lives the engine stays loaded, so the entries only
// ever change when no object is calling through them.
extern ORVIX_INTERNAL_API Table table;

// Whether an engine call succeeded: every engine status is judged here.
constexpr bool Succeeded(Gdiplus::Status status) { return status == Gdiplus::Ok; }

// One start and stop of the engine. Declare it first in an operation, so that it outlives the
// owners of the engine objects made inside it. A refused start shows "Error initializing GDI+".
class ORVIX_INTERNAL_API Scope {
 public:
  Scope();
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
  bool started() const { return started_; }

 private:
  ULONG_PTR token_ = 0;
  bool started_ = false;
};

inline void DisposeImage(Gdiplus::GpImage* p) { table.GdipDisposeImage(p); }
inline void DeleteGraphics(Gdiplus::GpGraphics* p) { table.GdipDeleteGraphics(p); }
inline void DisposeAttributes(Gdiplus::GpImageAttributes* p) {
  table.GdipDisposeImageAttributes(p);
}

using Image = Unique<Gdiplus::GpImage*, DisposeImage>;
using Bitmap = Unique<Gdiplus::GpBitmap*, DisposeImage>;
using Graphics = Unique<Gdiplus::GpGraphics*, DeleteGraphics>;
using Attributes = Unique<Gdiplus::GpImageAttributes*, DisposeAttributes>;

// A bitmap's pixels in a format of the caller's choice, locked for the life of the owner. Needs
// the optional GdipBitmapUnlockBits.
class BitsLock {
 public:
  BitsLock(Gdiplus::GpBitmap* bitmap, UINT mode, Gdiplus::PixelFormat format,
           UINT width, UINT height)
      : bitmap_(bitmap) {
    Gdiplus::Rect all(0, 0, static_cast<INT>(width), static_cast<INT>(height));
    locked_ = Succeeded(table.GdipBitmapLockBits(bitmap, &all, mode, format, &data_));
  }
  ~BitsLock() {
    if (locked_) table.GdipBitmapUnlockBits(bitmap_, &data_);
  }
  BitsLock(const BitsLock&) = delete;
  BitsLock& operator=(const BitsLock&) = delete;
  explicit operator bool() const { return locked_; }
  // The first row and the distance in bytes from one row to the next.
  template <class Pixel>
  Pixel* first() const { return static_cast<Pixel*>(data_.Scan0); }
  INT stride() const { return data_.Stride; }

 private:
  Gdiplus::GpBitmap* bitmap_;
  Gdiplus::BitmapData data_{};
  bool locked_ = false;
};

}  // namespace orvix::engine

// Makes an engine call and leaves the enclosing function with `failure` unless it succeeded.
#define ORVIX_ENGINE_CALL(call, failure)                   \
  do {                                                     \
    if (!::orvix::engine::Succeeded(call)) return failure; \
  } while (false)
