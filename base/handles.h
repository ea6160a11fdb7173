// Owners of Windows handles: one template, one line per handle kind, and small guards for the
// kinds whose release needs a second value. Every acquisition in the library and in the host's
// stand-in goes into one; this folder lies below both, so neither reaches into the other for it.
// Kinds that need a header of their own (WinINet's handles) are declared beside their one user.
#pragma once

#include <windows.h>

#include <utility>

namespace orvix {

template <class H, auto Close, H Null = H{}>
class Unique {
 public:
  Unique() = default;
  explicit Unique(H h) : h_(h) {}
  ~Unique() { reset(); }
  Unique(Unique&& o) noexcept : h_(o.release()) {}
  Unique& operator=(Unique&& o) noexcept {
    reset(o.release());
    return *this;
  }
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;

  H get() const { return h_; }
  // For out-parameters: releases what is held and hands over the slot.
  H* put() {
    reset();
    return &h_;
  }
  H release() { return std::exchange(h_, Null); }
  void reset(H h = Null) {
    if (h_ != Null) Close(h_);
    h_ = h;
  }
  explicit operator bool() const { return h_ != Null; }

 private:
  H h_ = Null;
};

namespace close {
inline void Gdi(HGDIOBJ h) { DeleteObject(h); }
inline void Dc(HDC h) { DeleteDC(h); }
inline void Global(HGLOBAL h) { GlobalFree(h); }
inline void Module(HMODULE h) { FreeLibrary(h); }
inline void Lfile(HFILE h) { _lclose(h); }
inline void Kernel(HANDLE h) { CloseHandle(h); }
inline void Find(HANDLE h) { FindClose(h); }
inline void Window(HWND h) { DestroyWindow(h); }
inline void Com(IUnknown* p) { p->Release(); }
inline void View(void* p) { UnmapViewOfFile(p); }
}  // namespace close

using UniqueBitmap = Unique<HBITMAP, close::Gdi>;
using UniquePalette = Unique<HPALETTE, close::Gdi>;
using UniqueMemoryDc = Unique<HDC, close::Dc>;
using UniqueGlobal = Unique<HGLOBAL, close::Global>;
using UniqueModule = Unique<HMODULE, close::Module>;
using UniqueLfile = Unique<HFILE, close::Lfile, HFILE_ERROR>;
using UniqueKernelHandle = Unique<HANDLE, close::Kernel>;  // never INVALID_HANDLE_VALUE

// CreateFile's result, owned: it reports a failure as INVALID_HANDLE_VALUE, not null.
inline UniqueKernelHandle OwnedFile(HANDLE h) {
  return UniqueKernelHandle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}
// FindFirstFile's search, owned; like CreateFile it fails with INVALID_HANDLE_VALUE.
using UniqueFind = Unique<HANDLE, close::Find>;
inline UniqueFind OwnedSearch(HANDLE h) { return UniqueFind(h == INVALID_HANDLE_VALUE ? nullptr : h); }
using UniqueWindow = Unique<HWND, close::Window>;
using UniqueStream = Unique<IStream*, close::Com>;
using UniqueView = Unique<void*, close::View>;  // a view of a file mapping

// A device context from GetDC or GetWindowDC, released with the window it came from.
class WindowDc {
 public:
  enum Kind { Client, Whole };
  WindowDc(HWND hwnd, Kind kind)
      : hwnd_(hwnd), dc_(kind == Whole ? GetWindowDC(hwnd) : GetDC(hwnd)) {}
  ~WindowDc() {
    if (dc_) ReleaseDC(hwnd_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HWND hwnd_;
  HDC dc_;
};

// Selects an object into a device context and puts the old one back.
class SelectGuard {
 public:
  SelectGuard(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
  ~SelectGuard() { restore(); }
  void restore() {
    if (old_) SelectObject(dc_, std::exchange(old_, nullptr));
  }
  SelectGuard(const SelectGuard&) = delete;
  SelectGuard& operator=(const SelectGuard&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// Selects a palette into a device context (as a foreground palette) and puts the old one back.
class PaletteGuard {
 public:
  PaletteGuard(HDC dc, HPALETTE palette) : dc_(dc), old_(SelectPalette(dc, palette, FALSE)) {}
  ~PaletteGuard() {
    if (old_) SelectPalette(dc_, old_, FALSE);
  }
  PaletteGuard(const PaletteGuard&) = delete;
  PaletteGuard& operator=(const PaletteGuard&) = delete;

 private:
  HDC dc_;
  HPALETTE old_;
};

// GlobalLock for the life of the guard.
class GlobalLockGuard {
 public:
  explicit GlobalLockGuard(HGLOBAL h) : h_(h), p_(h ? GlobalLock(h) : nullptr) {}
  ~GlobalLockGuard() {
    if (p_) GlobalUnlock(h_);
  }
  GlobalLockGuard(const GlobalLockGuard&) = delete;
  GlobalLockGuard& operator=(const GlobalLockGuard&) = delete;
  void* get() const { return p_; }

 private:
  HGLOBAL h_;
  void* p_;
};

// The clipboard, open for the life of the guard. Another program may hold it for a moment
// (clipboard viewers, the X clipboard bridge), so opening is retried a few times.
class ClipboardGuard {
 public:
  explicit ClipboardGuard(HWND owner) {
    for (int attempt = 0; attempt < 10 && !open_; ++attempt) {
      open_ = OpenClipboard(owner) != FALSE;
      if (!open_) Sleep(20);
    }
  }
  ~ClipboardGuard() {
    if (open_) CloseClipboard();
  }
  ClipboardGuard(const ClipboardGuard&) = delete;
  ClipboardGuard& operator=(const ClipboardGuard&) = delete;
  bool is_open() const { return open_; }
  void close() {
    if (std::exchange(open_, false)) CloseClipboard();
  }

 private:
  bool open_ = false;
};

}  // namespace orvix
