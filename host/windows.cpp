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

#include "hostrt.h"

namespace host {

namespace {

// A picture as an image control holds it: the file bytes, the global memory block that
// property 7CB6h hands out, and the bitmap that the control paints.
class Picture {
 public:
  Picture() = default;
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  ~Picture() { Clear(); }

  void Clear() {
    bytes_.clear();
    if (memory_) GlobalFree(memory_);
    if (bitmap_) DeleteObject(bitmap_);
    memory_ = nullptr;
    bitmap_ = nullptr;
  }
  void Set(std::string_view bytes) {
    Clear();
    if (bytes.empty()) return;
    bytes_.assign(bytes);
    memory_ = GlobalAlloc(GMEM_MOVEABLE, bytes_.size());
    if (void* p = memory_ ? GlobalLock(memory_) : nullptr) {
      std::memcpy(p, bytes_.data(), bytes_.size());
      GlobalUnlock(memory_);
    }
    bitmap_ = DecodeBmp(bytes_);
  }
  const std::string& bytes() const { return bytes_; }
  HGLOBAL memory() const { return memory_; }
  HBITMAP bitmap() const { return bitmap_; }

 private:
  // A DIB section of a BMP file's pixels, after checking the headers against the real size.
  static HBITMAP DecodeBmp(const std::string& b) {
    if (b.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) || b[0] != 'B' ||
        b[1] != 'M')
      return nullptr;
    BITMAPFILEHEADER fh;
    BITMAPINFOHEADER ih;
    std::memcpy(&fh, b.data(), sizeof fh);
    std::memcpy(&ih, b.data() + sizeof fh, sizeof ih);
    if (ih.biSize < sizeof ih || ih.biWidth <= 0 || ih.biHeight == 0 || ih.biPlanes != 1 ||
        fh.bfOffBits >= b.size() || ih.biWidth > 65535 || std::abs(ih.biHeight) > 65535)
      return nullptr;
    unsigned long long stride = ((unsigned long long)ih.biWidth * ih.biBitCount + 31) / 32 * 4;
    if (ih.biCompression == BI_RGB || ih.biCompression == BI_BITFIELDS) {
      if (stride * std::abs(ih.biHeight) > b.size() - fh.bfOffBits) return nullptr;
    }
    std::size_t infoSize = fh.bfOffBits - sizeof fh;
    std::vector<char> info(std::max<std::size_t>(infoSize, sizeof(BITMAPINFO) + 256 * 4));
    std::memcpy(info.data(), b.data() + sizeof fh, infoSize);
    HDC screen = GetDC(nullptr);
    HBITMAP bmp = CreateDIBitmap(screen, &ih, CBM_INIT, b.data() + fh.bfOffBits,
                                 reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return bmp;
  }

  std::string bytes_;
  HGLOBAL memory_ = nullptr;
  HBITMAP bitmap_ = nullptr;
};

struct Control {
  HWND hwnd = nullptr;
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

Window* target = nullptr;
std::vector<Window*> windows;

constexpr char FrameClass[] = "HostFrame";
constexpr char ClientClass[] = "HostClient";
constexpr char ImageClass[] = "HostImage";

Window* FindWindowRecord(HWND frame) {
  for (Window* w : windows)
    if (w->frame == frame) return w;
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
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, c->picture.bitmap());
      BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
      SelectObject(mem, old);
      DeleteDC(mem);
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

Window* Resolve(Window* w) { return w ? w : target; }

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
  c->picture.Set(bytes);
  if (c->hwnd) InvalidateRect(c->hwnd, nullptr, TRUE);
}

std::string ReadWholeFile(const std::string& name) {
  std::string bytes;
  if (name.empty()) return bytes;
  HANDLE h = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(h, &size) && size.QuadPart > 0 && size.QuadPart < (1LL << 31)) {
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD got = 0;
    if (!ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) ||
        got != bytes.size())
      bytes.clear();
  }
  CloseHandle(h);
  return bytes;
}

// Picture properties shared by window and report image controls.
bool GetPictureProp(Control* c, int property, std::string* out) {
  switch (property) {
    case prop::FileName: *out = c->fileName; return true;
    case prop::PictureMemory:
      *out = std::to_string(reinterpret_cast<LONG>(c->picture.memory()));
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

Window* OpenWindow(Str title, int x, int y, int width, int height, Frame frame) {
  RegisterClasses();
  DWORD style = (frame == Frame::Popup ? WS_POPUP : WS_OVERLAPPEDWINDOW) | WS_CLIPCHILDREN;
  auto* w = new Window;
  {
    std::lock_guard guard(lock);
    windows.push_back(w);
  }
  std::string t = Clip(title);
  w->frame = CreateWindowExA(0, FrameClass, t.c_str(), style, x, y, width, height, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr);
  RECT r{};
  GetClientRect(w->frame, &r);
  w->client = CreateWindowExA(0, ClientClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                              r.right, r.bottom, w->frame, nullptr, GetModuleHandleA(nullptr),
                              nullptr);
  ShowWindow(w->frame, SW_SHOWNORMAL);
  UpdateWindow(w->frame);
  Pump();
  target = w;
  return w;
}

Window* AdoptWindow(LONG handle) {
  HWND hwnd = reinterpret_cast<HWND>(handle);
  if (!IsWindow(hwnd)) return nullptr;
  auto* w = new Window;
  w->frame = w->client = hwnd;
  w->adopted = true;
  std::lock_guard guard(lock);
  windows.push_back(w);
  return w;
}

void CloseWindow(Window* w) {
  if (!w) return;
  if (!w->adopted) DestroyWindow(w->frame);
  {
    std::lock_guard guard(lock);
    windows.erase(std::remove(windows.begin(), windows.end(), w), windows.end());
    if (target == w) target = windows.empty() ? nullptr : windows.back();
  }
  delete w;
  Pump();
}

void AddImage(Window* w, int feq, int x, int y, int width, int height) {
  w = Resolve(w);
  if (!w || feq <= 0) return;
  auto c = std::make_unique<Control>();
  c->hwnd = CreateWindowExA(0, ImageClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, x, y,
                            width, height, w->client, reinterpret_cast<HMENU>(feq),
                            GetModuleHandleA(nullptr), nullptr);
  SetWindowLongPtrA(c->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(c.get()));
  std::lock_guard guard(lock);
  w->controls[feq] = std::move(c);
}

void SetTarget(Window* w) { target = w; }
Window* Target() { return target; }

void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

std::string PropGet(Window* w, int feq, int property) {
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
                                                : reinterpret_cast<LONG>(w->frame));
      case prop::ClientHandle: return std::to_string(reinterpret_cast<LONG>(w->client));
    }
    return "";
  }
  Control* c = FindControl(w->controls, feq);
  if (!c) return "";
  std::string out;
  if (GetPictureProp(c, property, &out)) return out;
  RECT r = ControlRect(w, c->hwnd);
  switch (property) {
    case prop::X: return std::to_string(ToUnits(w, r.left));
    case prop::Y: return std::to_string(ToUnits(w, r.top));
    case prop::Width: return std::to_string(ToUnits(w, r.right - r.left));
    case prop::Height: return std::to_string(ToUnits(w, r.bottom - r.top));
    case prop::Handle:
      return std::to_string(c->handleOverride ? c->handleOverride
                                              : reinterpret_cast<LONG>(c->hwnd));
  }
  return "";
}

LONG PropNumber(Window* w, int feq, int property) {
  return Number(PropGet(w, feq, property));
}

void PropSet(Window* w, int feq, int property, LONG value) {
  PropSet(w, feq, property, Str(std::to_string(value)));
}

void PropSet(Window* w, int feq, int property, Str value) {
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
  RECT r = ControlRect(w, c->hwnd);
  LONG x = r.left, y = r.top, width = r.right - r.left, height = r.bottom - r.top;
  switch (property) {
    case prop::X: x = ToPixels(w, v); break;
    case prop::Y: y = ToPixels(w, v); break;
    case prop::Width: width = ToPixels(w, v); break;
    case prop::Height: height = ToPixels(w, v); break;
    default: return;
  }
  HWND hwnd = c->hwnd;
  guard.unlock();
  MoveWindow(hwnd, x, y, width, height, TRUE);
}

std::string SystemProp(int property) {
  if (property == prop::AppInstance)
    return std::to_string(reinterpret_cast<LONG>(GetModuleHandleA(nullptr)));
  return "";
}

Report* OpenReport() { return new Report; }
void CloseReport(Report* r) { delete r; }

void AddImage(Report* r, int feq) {
  if (!r || feq <= 0) return;
  std::lock_guard guard(lock);
  r->controls[feq] = std::make_unique<Control>();
}

std::string PropGet(Report* r, int feq, int property) {
  std::lock_guard guard(lock);
  Control* c = r ? FindControl(r->controls, feq) : nullptr;
  std::string out;
  if (c) GetPictureProp(c, property, &out);
  return out;
}

void PropSet(Report* r, int feq, int property, Str value) {
  std::lock_guard guard(lock);
  if (Control* c = r ? FindControl(r->controls, feq) : nullptr) SetPictureProp(c, property, value);
}

std::string ControlPicture(Window* w, int feq) {
  w = Resolve(w);
  std::lock_guard guard(lock);
  Control* c = w ? FindControl(w->controls, feq) : nullptr;
  return c ? c->picture.bytes() : std::string();
}

std::string ControlPicture(Report* r, int feq) {
  std::lock_guard guard(lock);
  Control* c = r ? FindControl(r->controls, feq) : nullptr;
  return c ? c->picture.bytes() : std::string();
}

void Display(int feq) {
  HWND hwnd = nullptr;
  {
    std::lock_guard guard(lock);
    if (!target) return;
    if (feq == 0) hwnd = target->client;
    else if (Control* c = FindControl(target->controls, feq)) hwnd = c->hwnd;
  }
  if (hwnd)
    RedrawWindow(hwnd, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

}  // namespace host
