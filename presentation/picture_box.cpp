// CREATEPICTUREBOX and RESIZEIMAGE: a bitmap-mode STATIC laid over a control or a whole window.
#include "presentation/picture_box.h"

#include <memory>
#include <new>

#include "core/failure.h"
#include "core/orvix.h"
#include "core/window_area.h"

using namespace orvix;

namespace {

// The box's own window procedure is kept beside it, so the subclass works whatever procedure
// the STATIC class has in this process; the owned bitmap is kept beside it too, and what a box
// over a control covers.
constexpr char ProcProperty[] = "Orvix.PictureBox.Proc";
constexpr char BitmapProperty[] = "Orvix.PictureBox.Bitmap";
constexpr char CoverProperty[] = "Orvix.PictureBox.Cover";

// A box over a control takes the control's handle; this is what the control named before it
// (its own window, or an earlier box over it), so that the control gets it back when the box
// goes.
struct Cover {
  host::Window* window;
  SHORT control;
  HWND under;
  HWND own;  // the control's own window, under every box
};

const Cover* CoverOf(HWND box) { return static_cast<const Cover*>(GetPropA(box, CoverProperty)); }

// The control the box covered names again the box under it, while that is there, or else its
// own window: it works as a control without a box. A box destroyed by itself is hidden first;
// one still shown on a hidden parent goes with its window, and so does the host's record of the
// control, which is then left alone.
void GiveBack(HWND box, const Cover& cover) {
  bool withItsWindow =
      (GetWindowLongA(box, GWL_STYLE) & WS_VISIBLE) && !IsWindowVisible(GetParent(box));
  if (withItsWindow) return;
  if (host::PropNumber(cover.window, cover.control, host::prop::Handle) !=
      host::HandleNumber(box))
    return;  // a later box covers it, or the control is another one now
  const Cover* below = CoverOf(cover.under);
  HWND back = below && below->own == cover.own ? cover.under : cover.own;
  host::PropSet(cover.window, cover.control, host::prop::Handle, host::HandleNumber(back));
}

LRESULT CALLBACK BoxProc(HWND box, UINT msg, WPARAM wp, LPARAM lp) {
  auto original = reinterpret_cast<WNDPROC>(GetPropA(box, ProcProperty));
  if (msg != WM_NCDESTROY) return CallWindowProcA(original, box, msg, wp, lp);
  RemovePropA(box, ProcProperty);
  // The STATIC control never deletes a bitmap it was given; the box's owner does, last.
  UniqueBitmap owned(static_cast<HBITMAP>(RemovePropA(box, BitmapProperty)));
  std::unique_ptr<Cover> cover(static_cast<Cover*>(RemovePropA(box, CoverProperty)));
  if (cover) GiveBack(box, *cover);
  SetWindowLongPtrA(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
  return CallWindowProcA(original, box, msg, wp, lp);
}

// Any box that is given a bitmap learns to delete it, also one that a derived class made.
bool Subclassed(HWND box) {
  if (GetPropA(box, ProcProperty)) return true;
  LONG_PTR original = GetWindowLongPtrA(box, GWLP_WNDPROC);
  if (!original || !SetPropA(box, ProcProperty, reinterpret_cast<HANDLE>(original))) return false;
  SetWindowLongPtrA(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BoxProc));
  return true;
}

// The control now names the box, which remembers what it covers.
void CoverControl(host::Window* window, SHORT control, HWND box) {
  auto under = reinterpret_cast<HWND>(host::PropNumber(window, control, host::prop::Handle));
  const Cover* below = CoverOf(under);
  // Without room for the record the box still covers the control, which then keeps its handle.
  std::unique_ptr<Cover> cover(new (std::nothrow) Cover{window ? window : host::Target(), control,
                                                        under, below ? below->own : under});
  if (cover && Subclassed(box) && SetPropA(box, CoverProperty, cover.get())) cover.release();
  host::PropSet(window, control, host::prop::Handle, host::HandleNumber(box));
}

}  // namespace

void orvix::GiveBitmap(HWND box, UniqueBitmap bitmap) {
  if (!bitmap || !IsWindow(box) || !Subclassed(box)) return;
  SendMessageA(box, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap.get()));
  UniqueBitmap previous(static_cast<HBITMAP>(RemovePropA(box, BitmapProperty)));
  if (SetPropA(box, BitmapProperty, bitmap.get())) bitmap.release();
}

LONG ORVIX::CREATEPICTUREBOX(host::Window* window, SHORT control, LONG wholeWindow) try {
  // Control 0 is the window itself: covering it is the whole-window case.
  bool whole = wholeWindow != 0 || control == 0;
  if (!whole && !ControlExists(window, control)) return 0;
  int feq = whole ? 0 : control;
  LONG x = 0, y = 0, width, height;
  HWND parent;
  {
    PixelUnits pixels(window);
    if (!whole) {
      x = host::PropNumber(window, feq, host::prop::X);
      y = host::PropNumber(window, feq, host::prop::Y);
    }
    width = host::PropNumber(window, feq, host::prop::Width);
    height = host::PropNumber(window, feq, host::prop::Height);
    parent = reinterpret_cast<HWND>(host::PropNumber(window, 0, host::prop::ClientHandle));
  }
  auto instance = reinterpret_cast<HINSTANCE>(host::SystemPropAddress(host::prop::AppInstance));

  HWND box = CreateWindowExA(WS_EX_TRANSPARENT, "STATIC", "",
                             WS_CHILD | WS_VISIBLE | SS_BITMAP, x, y, width, height, parent,
                             nullptr, instance, nullptr);
  // A refused box is never recorded: a later RESIZEIMAGE keeps acting on the last real one.
  if (!box) return 0;
  if (!whole) CoverControl(window, control, box);
  HPICTUREBOX = host::HandleNumber(box);
  return HPICTUREBOX;
} catch (...) {
  return Failed();
}

void ORVIX::RESIZEIMAGE() try {
  PixelUnits pixels(nullptr);  // the current target
  LONG width = host::PropNumber(nullptr, 0, host::prop::Width);
  LONG height = host::PropNumber(nullptr, 0, host::prop::Height);
  if (HPICTUREBOX)
    MoveWindow(reinterpret_cast<HWND>(HPICTUREBOX), 0, 0, width, height, TRUE);
} catch (...) {
  Failed();
}
