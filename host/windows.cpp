// Host windows, reports and their numbered controls, with properties read and set as text.
//
// A host window is a real top-level window ("frame") whose client area is a separate child
// window ("client") that holds the controls. Image controls keep the bytes of their picture file
// and paint it (a BMP at its natural size) from a DIB made of those bytes.
#include <windows.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "base/handles.h"
#include "internal.h"

namespace host {

using orvix::OwnedFile;
using orvix::SelectGuard;
using orvix::UniqueBitmap;
using orvix::UniqueGlobal;
using orvix::UniqueKernelHandle;
using orvix::UniqueMemoryDc;
using orvix::UniqueWindow;
using orvix::WindowDc;

namespace {

// A picture as an image control holds it: the file bytes, the global memory block that
// property 7CB6h hands out, and the bitmap that the control paints.
class Picture {
 public:
  // The control keeps what it had when there is no memory for the new picture (false).
  bool Set(std::string_view bytes) {
    if (bytes.empty()) {
      *this = Picture();
      return true;
    }
    Picture next;
    next.bytes_.assign(bytes);
    next.memory_.reset(GlobalAlloc(GMEM_MOVEABLE, bytes.size()));
    {
      orvix::GlobalLockGuard locked(next.memory_.get());
      if (!locked.get()) return false;
      std::memcpy(locked.get(), bytes.data(), bytes.size());
    }
    next.bitmap_ = DecodeBmp(next.bytes_);
    *this = std::move(next);
    return true;
  }
  const std::string& bytes() const { return bytes_; }
  HGLOBAL memory() const { return memory_.get(); }
  HBITMAP bitmap() const { return bitmap_.get(); }

 private:
  // A DIB section of a BMP file's pixels, after checking the headers against the real size:
  // the description lies between the file header and the pixels, its colour table fits the
  // room made for it, and the pixels (packed rows, or RLE data of the size the description
  // gives) lie within the file.
  static UniqueBitmap DecodeBmp(const std::string& b) {
    if (b.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) || b[0] != 'B' ||
        b[1] != 'M')
      return {};
    BITMAPFILEHEADER fh;
    BITMAPINFOHEADER ih;
    std::memcpy(&fh, b.data(), sizeof fh);
    std::memcpy(&ih, b.data() + sizeof fh, sizeof ih);
    if (ih.biSize < sizeof ih || ih.biWidth <= 0 || ih.biHeight == 0 || ih.biPlanes != 1 ||
        fh.bfOffBits >= b.size() || fh.bfOffBits < sizeof fh ||
        fh.bfOffBits - sizeof fh < ih.biSize || ih.biClrUsed > 256 || ih.biWidth > 65535 ||
        ih.biHeight > 65535 || ih.biHeight < -65535)
      return {};
    unsigned long long pixels = b.size() - fh.bfOffBits;
    unsigned long long stride = ((unsigned long long)ih.biWidth * ih.biBitCount + 31) / 32 * 4;
    unsigned long long rows = ih.biHeight < 0 ? -ih.biHeight : ih.biHeight;
    if (ih.biCompression == BI_RGB || ih.biCompression == BI_BITFIELDS) {
      if (stride * rows > pixels) return {};
    } else if (ih.biCompression == BI_RLE8 || ih.biCompression == BI_RLE4) {
      if (ih.biSizeImage == 0 || ih.biSizeImage > pixels) return {};
    } else {
      return {};
    }
    std::size_t infoSize = fh.bfOffBits - sizeof fh;
    std::vector<char> info(std::max<std::size_t>(infoSize, sizeof(BITMAPINFO) + 256 * 4));
    std::memcpy(info.data(), b.data() + sizeof fh, infoSize);
    WindowDc screen(nullptr, WindowDc::Client);
    return UniqueBitmap(CreateDIBitmap(screen.get(), &ih, CBM_INIT, b.data() + fh.bfOffBits,
                                       reinterpret_cast<BITMAPINFO*>(info.data()),
                                       DIB_RGB_COLORS));
  }

  std::string bytes_;
  UniqueGlobal memory_;
  UniqueBitmap bitmap_;
};

struct Control {
  UniqueWindow hwnd;  // none for a report's control
  LONG handleOverride = 0;  // set through property 7C96h
  std::string fileName;
  Picture picture;
};

// Guards the window, report and control records. Never held across a call that sends a window
// message, because the window's thread may need it to paint.
std::recursive_mutex lock;

}  // namespace

class Window {
 public:
  HWND frame = nullptr;
  HWND client = nullptr;
  bool pixels = false;
  LONG handleOverride = 0;
  bool adopted = false;  // another program's window: never destroyed by the host
  std::map<int, std::unique_ptr<Control>> controls;
};

class Report {
 public:
  std::map<int, std::unique_ptr<Control>> controls;
};

namespace {

// The targets have a lock of their own that is held for no call at all, as a thread's end (in
// the loader's lock) forgets its target.
std::mutex targetLock;
Window* target = nullptr;                  // the process's current target
std::map<DWORD, Window*> threadTargets;    // a thread's own, in place of the process's
std::vector<std::unique_ptr<Window>> windows;

constexpr char FrameClass[] = "HostFrame";
constexpr char ClientClass[] = "HostClient";
constexpr char ImageClass[] = "HostImage";

Window* FindWindowRecord(HWND frame) {
  for (auto& w : windows)
    if (w->frame == frame) return w.get();
  return nullptr;
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_SIZE) {
    HWND client = nullptr;
    {
      std::lock_guard guard(lock);
      if (Window* w = FindWindowRecord(hwnd)) client = w->client;
    }
    if (client) MoveWindow(client, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
    return 0;
  }
  if (msg == WM_CLOSE) return 0;  // the application closes its windows with CloseWindow
  return DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT CALLBACK ImageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    std::lock_guard guard(lock);
    auto* c = reinterpret_cast<Control*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (c && c->picture.bitmap()) {
      BITMAP bm;
      GetObjectA(c->picture.bitmap(), sizeof bm, &bm);
      UniqueMemoryDc mem(CreateCompatibleDC(dc));
      SelectGuard select(mem.get(), c->picture.bitmap());
      BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, mem.get(), 0, 0, SRCCOPY);
    }
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (msg == WM_ERASEBKGND) return 1;
  return DefWindowProcA(hwnd, msg, wp, lp);
}

void RegisterClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSA wc{};
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = FrameClass;
    RegisterClassA(&wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = ClientClass;
    RegisterClassA(&wc);
    wc.hbrBackground = nullptr;
    wc.lpfnWndProc = ImageProc;
    wc.lpszClassName = ImageClass;
    RegisterClassA(&wc);
  });
}

Window* CurrentTarget() {
  std::lock_guard guard(targetLock);
  auto own = threadTargets.find(GetCurrentThreadId());
  return own != threadTargets.end() ? own->second : target;
}

Window* Resolve(Window* w) { return w ? w : CurrentTarget(); }

// Under the lock, so that no paint is reading it: the control's window stops reading its
// record, which may then go (its window with it) once the lock is released.
void Detach(Control& c) {
  if (c.hwnd) SetWindowLongPtrA(c.hwnd.get(), GWLP_USERDATA, 0);
}

Control* FindControl(std::map<int, std::unique_ptr<Control>>& controls, int feq) {
  auto it = controls.find(feq);
  return it == controls.end() ? nullptr : it->second.get();
}

// Positions and sizes are in dialog units unless the window is in pixel mode.
LONG ToUnits(const Window* w, LONG px) { return w->pixels ? px : px / 2; }
LONG ToPixels(const Window* w, LONG units) { return w->pixels ? units : units * 2; }

LONG Number(Str s) { return static_cast<LONG>(NumberOf(s)); }

RECT ControlRect(const Window* w, HWND ctl) {
  RECT r{};
  GetWindowRect(ctl, &r);
  MapWindowPoints(nullptr, w->client, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void SetPicture(Control* c, std::string_view bytes) {
  if (!c->picture.Set(bytes)) return SetError(8);
  SetError(0);
  if (c->hwnd) InvalidateRect(c->hwnd.get(), nullptr, TRUE);
}

std::string ReadWholeFile(const std::string& name) {
  std::string bytes;
  if (name.empty()) return bytes;
  UniqueKernelHandle h =
      OwnedFile(CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return bytes;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(h.get(), &size) && size.QuadPart > 0 && size.QuadPart < (1LL << 31)) {
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD got = 0;
    if (!ReadFile(h.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) ||
        got != bytes.size())
      bytes.clear();
  }
  return bytes;
}

// Picture properties shared by window and report image controls.
bool GetPictureProp(Control* c, int property, std::string* out) {
  switch (property) {
    case prop::FileName: *out = c->fileName; return true;
    case prop::PictureMemory:
      *out = std::to_string(reinterpret_cast<LONG_PTR>(c->picture.memory()));
      return true;
  }
  return false;
}

bool SetPictureProp(Control* c, int property, Str value) {
  switch (property) {
    case prop::FileName:
      c->fileName = Clip(value);
      SetPicture(c, ReadWholeFile(c->fileName));
      return true;
    case prop::PictureBytes:
      SetPicture(c, value.view());
      return true;
  }
  return false;
}

}  // namespace

Window* OpenWindow(Str title, int x, int y, int width, int height, Frame frame) try {
  RegisterClasses();
  DWORD style = (frame == Frame::Popup ? WS_POPUP : WS_OVERLAPPEDWINDOW) | WS_CLIPCHILDREN;
  auto w = std::make_unique<Window>();
  std::string t = Clip(title);
  UniqueWindow made(CreateWindowExA(0, FrameClass, t.c_str(), style, x, y, width, height,
                                    nullptr, nullptr, GetModuleHandleA(nullptr), nullptr));
  if (!made) return nullptr;
  w->frame = made.get();
  RECT r{};
  GetClientRect(w->frame, &r);
  w->client = CreateWindowExA(0, ClientClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                              r.right, r.bottom, w->frame, nullptr, GetModuleHandleA(nullptr),
                              nullptr);
  Window* opened = w.get();
  {
    std::lock_guard guard(lock);
    windows.push_back(std::move(w));
    made.release();
  }
  ShowWindow(opened->frame, SW_SHOWNORMAL);
  UpdateWindow(opened->frame);
  Pump();
  SetTarget(opened);
  return opened;
} catch (...) {
  return Failed<Window*>();
}

Window* AdoptWindow(LONG handle) try {
  HWND hwnd = reinterpret_cast<HWND>(handle);
  if (!IsWindow(hwnd)) return nullptr;
  auto w = std::make_unique<Window>();
  w->frame = w->client = hwnd;
  w->adopted = true;
  std::lock_guard guard(lock);
  windows.push_back(std::move(w));
  return windows.back().get();
} catch (...) {
  return Failed<Window*>();
}

void CloseWindow(Window* w) {
  if (!w) return;
  std::unique_ptr<Window> closed;  // goes after the lock and its frame, which takes the controls
  {
    std::lock_guard guard(lock);
    auto it = std::find_if(windows.begin(), windows.end(), [&](auto& o) { return o.get() == w; });
    if (it == windows.end()) return;
    closed = std::move(*it);
    windows.erase(it);
    for (auto& [feq, c] : w->controls) Detach(*c);
    std::lock_guard targets(targetLock);
    std::erase_if(threadTargets, [&](auto& own) { return own.second == w; });
    // Another program's window never becomes the target.
    if (target == w) {
      auto last =
          std::find_if(windows.rbegin(), windows.rend(), [](auto& o) { return !o->adopted; });
      target = last == windows.rend() ? nullptr : last->get();
    }
  }
  if (!closed->adopted) DestroyWindow(closed->frame);
  closed.reset();
  Pump();
}

void AddImage(Window* w, int feq, int x, int y, int width, int height) try {
  w = Resolve(w);
  if (!w || feq <= 0) return;
  auto c = std::make_unique<Control>();
  c->hwnd.reset(CreateWindowExA(0, ImageClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, x, y,
                                width, height, w->client, reinterpret_cast<HMENU>(feq),
                                GetModuleHandleA(nullptr), nullptr));
  SetWindowLongPtrA(c->hwnd.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(c.get()));
  std::unique_ptr<Control> replaced;  // goes after the lock, with its window
  std::lock_guard guard(lock);
  auto& slot = w->controls[feq];
  if (slot) Detach(*slot);
  replaced = std::exchange(slot, std::move(c));
} catch (...) {
  Failed();
}

void SetTarget(Window* w) try {
  std::lock_guard guard(targetLock);
  target = w;
  threadTargets.erase(GetCurrentThreadId());
} catch (...) {
  Failed();
}

void SetThreadTarget(Window* w) try {
  std::lock_guard guard(targetLock);
  if (w) threadTargets[GetCurrentThreadId()] = w;
  else threadTargets.erase(GetCurrentThreadId());
} catch (...) {
  Failed();
}

void ForgetThreadTarget() noexcept {
  try {
    SetThreadTarget(nullptr);
  } catch (...) {
  }
}

Window* Target() try {
  return CurrentTarget();
} catch (...) {
  return Failed<Window*>();
}

void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

std::string PropGet(Window* w, int feq, int property) try {
  w = Resolve(w);
  if (!w) return "";
  std::unique_lock guard(lock);
  if (feq == 0) {
    RECT r{};
    switch (property) {
      case prop::X: GetWindowRect(w->frame, &r); return std::to_string(ToUnits(w, r.left));
      case prop::Y: GetWindowRect(w->frame, &r); return std::to_string(ToUnits(w, r.top));
      case prop::Width: GetClientRect(w->frame, &r); return std::to_string(ToUnits(w, r.right));
      case prop::Height: GetClientRect(w->frame, &r); return std::to_string(ToUnits(w, r.bottom));
      case prop::Pixels: return w->pixels ? "1" : "0";
      case prop::Handle:
        return std::to_string(w->handleOverride ? w->handleOverride
                                                : HandleNumber(w->frame));
      case prop::ClientHandle: return std::to_string(HandleNumber(w->client));
    }
    return "";
  }
  Control* c = FindControl(w->controls, feq);
  if (!c) return "";
  std::string out;
  if (GetPictureProp(c, property, &out)) return out;
  RECT r = ControlRect(w, c->hwnd.get());
  switch (property) {
    case prop::X: return std::to_string(ToUnits(w, r.left));
    case prop::Y: return std::to_string(ToUnits(w, r.top));
    case prop::Width: return std::to_string(ToUnits(w, r.right - r.left));
    case prop::Height: return std::to_string(ToUnits(w, r.bottom - r.top));
    case prop::Handle:
      return std::to_string(c->handleOverride ? c->handleOverride
                                              : HandleNumber(c->hwnd.get()));
  }
  return "";
} catch (...) {
  return Failed<std::string>();
}

LONG PropNumber(Window* w, int feq, int property) try {
  return Number(PropGet(w, feq, property));
} catch (...) {
  return Failed<LONG>();
}

void PropSet(Window* w, int feq, int property, LONG value) try {
  PropSet(w, feq, property, Str(std::to_string(value)));
} catch (...) {
  Failed();
}

void PropSet(Window* w, int feq, int property, Str value) try {
  w = Resolve(w);
  if (!w) return;
  std::unique_lock guard(lock);
  if (feq == 0) {
    RECT wr{}, cr{};
    GetWindowRect(w->frame, &wr);
    GetClientRect(w->frame, &cr);
    LONG v = Number(value);
    HWND frame = w->frame;
    switch (property) {
      case prop::Pixels: w->pixels = v != 0; return;
      case prop::Handle: w->handleOverride = v; return;
      case prop::X: case prop::Y: {
        LONG px = ToPixels(w, v);
        guard.unlock();
        SetWindowPos(frame, nullptr, property == prop::X ? px : wr.left,
                     property == prop::Y ? px : wr.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        return;
      }
      case prop::Width: case prop::Height: {
        // The frame keeps its borders; the client area gets the size asked for.
        LONG px = ToPixels(w, v);
        LONG width = wr.right - wr.left, height = wr.bottom - wr.top;
        if (property == prop::Width) width += px - cr.right;
        else height += px - cr.bottom;
        guard.unlock();
        SetWindowPos(frame, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
        Pump();
        return;
      }
    }
    return;
  }
  Control* c = FindControl(w->controls, feq);
  if (!c) return;
  if (SetPictureProp(c, property, value)) return;
  LONG v = Number(value);
  if (property == prop::Handle) {
    c->handleOverride = v;
    return;
  }
  RECT r = ControlRect(w, c->hwnd.get());
  LONG x = r.left, y = r.top, width = r.right - r.left, height = r.bottom - r.top;
  switch (property) {
    case prop::X: x = ToPixels(w, v); break;
    case prop::Y: y = ToPixels(w, v); break;
    case prop::Width: width = ToPixels(w, v); break;
    case prop::Height: height = ToPixels(w, v); break;
    default: return;
  }
  HWND hwnd = c->hwnd.get();
  guard.unlock();
  MoveWindow(hwnd, x, y, width, height, TRUE);
} catch (...) {
  Failed();
}

std::string SystemProp(int property) try {
  if (property == prop::AppInstance)
    return std::to_string(reinterpret_cast<LONG_PTR>(GetModuleHandleA(nullptr)));
  return "";
} catch (...) {
  return Failed<std::string>();
}

Report* OpenReport() try {
  return new Report;
} catch (...) {
  return Failed<Report*>();
}
void CloseReport(Report* r) { delete r; }

void AddImage(Report* r, int feq) try {
  if (!r || feq <= 0) return;
  std::lock_guard guard(lock);
  r->controls[feq] = std::make_unique<Control>();
} catch (...) {
  Failed();
}

std::string PropGet(Report* r, int feq, int property) try {
  std::lock_guard guard(lock);
  Control* c = r ? FindControl(r->controls, feq) : nullptr;
  std::string out;
  if (c) GetPictureProp(c, property, &out);
  return out;
} catch (...) {
  return Failed<std::string>();
}

void PropSet(Report* r, int feq, int property, Str value) try {
  std::lock_guard guard(lock);
  if (Control* c = r ? FindControl(r->controls, feq) : nullptr) SetPictureProp(c, property, value);
} catch (...) {
  Failed();
}

std::string ControlPicture(Window* w, int feq) try {
  w = Resolve(w);
  std::lock_guard guard(lock);
  Control* c = w ? FindControl(w->controls, feq) : nullptr;
  return c ? c->picture.bytes() : std::string();
} catch (...) {
  return Failed<std::string>();
}

std::string ControlPicture(Report* r, int feq) try {
  std::lock_guard guard(lock);
  Control* c = r ? FindControl(r->controls, feq) : nullptr;
  return c ? c->picture.bytes() : std::string();
} catch (...) {
  return Failed<std::string>();
}

void Display(int feq) try {
  HWND hwnd = nullptr;
  {
    std::lock_guard guard(lock);
    Window* w = CurrentTarget();
    if (!w) return;
    if (feq == 0) hwnd = w->client;
    else if (Control* c = FindControl(w->controls, feq)) hwnd = c->hwnd.get();
  }
  if (hwnd)
    RedrawWindow(hwnd, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
} catch (...) {
  Failed();
}

}  // namespace host
