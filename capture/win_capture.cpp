#include "capture/win_capture.h"

#include <windows.h>

#include <cstring>

#include "base/handles.h"
#include "capture/bmp_writer.h"
#include "core/canvas_limit.h"
#include "core/path_limit.h"
#include "core/temp_files.h"

namespace orvix {

namespace {

// BITMAPINFO with room for a whole colour table, written to the file as it stands.
struct Description {
  BITMAPINFOHEADER header;
  unsigned char colours[1024];
};
static_assert(sizeof(Description) == BmpDescriptionSize);

struct LogicalPalette {
  WORD version;
  WORD entries;
  PALETTEENTRY entry[256];
};

// On a 256-colour palette device the memory context must carry the system palette, or the
// copy and the colour table would be mapped to the default 20 colours.
UniquePalette SystemPaletteOf(HDC source) {
  bool paletteDevice = GetDeviceCaps(source, RASTERCAPS) & RC_PALETTE;
  if (!paletteDevice || GetDeviceCaps(source, SIZEPALETTE) != 256) return {};
  LogicalPalette palette{0x300, 256, {}};
  GetSystemPaletteEntries(source, 0, 256, palette.entry);
  return UniquePalette(CreatePalette(reinterpret_cast<LOGPALETTE*>(&palette)));
}

HWND HandleOf(host::LONG window) { return reinterpret_cast<HWND>(static_cast<LONG_PTR>(window)); }

host::LONG TargetProperty(int property) { return host::PropNumber(nullptr, 0, property); }

}  // namespace

WINCAPTURE::WINCAPTURE() {
  TempFile reserved(UNIQUETEMPNAME("Bcr", TEMPDIRECTORY()));
  if (reserved.empty()) return;
  std::string bmp = reserved.name().substr(0, reserved.name().size() - 4) + ".bmp";
  // A name cut to the field would lie elsewhere, in the directory's parent say: no file then.
  if (bmp.size() >= GRADIENTFILE.capacity()) return;
  // Never over an existing file: it would be another's, and unload would remove it.
  if (!MoveFileA(reserved.name().c_str(), bmp.c_str())) return;
  reserved.release();
  GRADIENTFILE = host::Str(bmp);
}

WINCAPTURE::~WINCAPTURE() { host::RemoveFile(GRADIENTFILE); }

namespace {

// A capture in the display's own format: the bitmap's description as GetDIBits fills it (its
// header, then its colour table or colour masks) and its pixel rows.
struct Grab {
  Description description{};
  UniqueGlobal pixels;
  std::uint32_t size = 0;
};

std::optional<Grab> GrabPixels(HWND hwnd, host::BYTE mode, host::LONG left, host::LONG top,
                               host::LONG width, host::LONG height) {
  if (!hwnd || !IsWindow(hwnd)) return std::nullopt;

  RECT rect{};
  if (mode == WINCAPTURE::WholeWindow) {
    GetWindowRect(hwnd, &rect);
    width = rect.right - rect.left;
    if (width % 4 == 3) ++width;
    height = rect.bottom - rect.top;
  } else if (mode != WINCAPTURE::ClientRectangle) {
    GetClientRect(hwnd, &rect);
    width = rect.right;
    height = rect.bottom;
  }
  if (mode != WINCAPTURE::ClientRectangle) left = top = 0;
  if (!CanvasAllowed(width, height)) return std::nullopt;

  WindowDc source(hwnd, mode == WINCAPTURE::WholeWindow ? WindowDc::Whole : WindowDc::Client);
  if (!source) return std::nullopt;
  UniqueMemoryDc memory(CreateCompatibleDC(source.get()));
  UniqueBitmap bitmap(CreateCompatibleBitmap(source.get(), width, height));
  if (!memory || !bitmap) return std::nullopt;
  SelectGuard selected(memory.get(), bitmap.get());
  UniquePalette palette = SystemPaletteOf(source.get());
  std::optional<PaletteGuard> paletteSelected;
  if (palette) {
    paletteSelected.emplace(memory.get(), palette.get());
    RealizePalette(memory.get());
  }
  if (!BitBlt(memory.get(), 0, 0, width, height, source.get(), left, top, SRCCOPY))
    return std::nullopt;
  selected.restore();  // GetDIBits reads only a bitmap that no context holds

  Grab grab;
  grab.description.header.biSize = sizeof(BITMAPINFOHEADER);
  auto* info = reinterpret_cast<BITMAPINFO*>(&grab.description);
  // With no depth given the first call fills in the bitmap's own format.
  if (!GetDIBits(memory.get(), bitmap.get(), 0, height, nullptr, info, DIB_RGB_COLORS))
    return std::nullopt;
  grab.size = BmpPixelDataSize(grab.description.header.biWidth, grab.description.header.biHeight,
                               grab.description.header.biBitCount);
  if (grab.size == 0) return std::nullopt;
  grab.pixels.reset(GlobalAlloc(GMEM_MOVEABLE, grab.size));
  GlobalLockGuard pixels(grab.pixels.get());
  if (!pixels.get() ||
      GetDIBits(memory.get(), bitmap.get(), 0, height, pixels.get(), info, DIB_RGB_COLORS) !=
          height)
    return std::nullopt;
  return grab;
}

// Bytes of the colour table or masks that follow a BITMAPINFOHEADER in a packed bitmap.
std::uint32_t ColourTableSize(const BITMAPINFOHEADER& header) {
  if (header.biBitCount <= 8)
    return 4 * (header.biClrUsed ? header.biClrUsed : 1u << header.biBitCount);
  return header.biCompression == BI_BITFIELDS ? 3 * sizeof(DWORD) : 0;
}

}  // namespace

void WINCAPTURE::GRABHANDLE(host::LONG window, host::BYTE mode, host::LONG left, host::LONG top,
                            host::LONG width, host::LONG height, host::Str file) {
  // The name is written as given or not at all: one Windows would refuse is refused here.
  std::string name(file.clipped());
  if (!NameFits(name)) return;
  std::optional<Grab> grab = GrabPixels(HandleOf(window), mode, left, top, width, height);
  if (!grab) return;
  GlobalLockGuard pixels(grab->pixels.get());
  if (!pixels.get()) return;
  std::optional<Bmp> bmp =
      MakeBmp(std::span<const unsigned char, BmpDescriptionSize>(
                  reinterpret_cast<const unsigned char*>(&grab->description), BmpDescriptionSize),
              {static_cast<const unsigned char*>(pixels.get()), grab->size});
  if (bmp) WriteBmpFile(name, *bmp);
}

UniqueGlobal DesktopDib() {
  std::optional<Grab> grab =
      GrabPixels(GetDesktopWindow(), WINCAPTURE::WholeWindow, 0, 0, 0, 0);
  if (!grab) return {};
  const BITMAPINFOHEADER& header = grab->description.header;
  std::uint32_t described = sizeof header + ColourTableSize(header);
  if (described > sizeof grab->description || grab->size > UINT32_MAX - described) return {};
  UniqueGlobal dib(GlobalAlloc(GMEM_MOVEABLE, described + grab->size));
  {
    GlobalLockGuard to(dib.get()), from(grab->pixels.get());
    if (!to.get() || !from.get()) return {};
    auto* at = static_cast<unsigned char*>(to.get());
    std::memcpy(at, &grab->description, described);
    std::memcpy(at + described, from.get(), grab->size);
  }
  return dib;
}

void WINCAPTURE::GRABDESKTOP(host::Str file) {
  GRABHANDLE(host::HandleNumber(GetDesktopWindow()), WholeWindow, 0, 0, 0, 0, file);
}

void WINCAPTURE::GRABCLIENT(host::Str file) {
  GRABHANDLE(TargetProperty(host::prop::ClientHandle), ClientArea, 0, 0, 0, 0, file);
}

void WINCAPTURE::GRABCLIENTRECT(host::Str file, host::LONG left, host::LONG top, host::LONG width,
                                host::LONG height) {
  GRABHANDLE(TargetProperty(host::prop::ClientHandle), ClientRectangle, left, top, width, height,
             file);
}

void WINCAPTURE::GRABWINDOW(host::Str file) {
  GRABHANDLE(TargetProperty(host::prop::Handle), WholeWindow, 0, 0, 0, 0, file);
}

}  // namespace orvix
