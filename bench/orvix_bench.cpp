// orvix_bench: times each operation of the library against the floor, the same work done with
// the platform calls alone, in one process (so Wine's start-up never counts), and prints a table
// of medians, their ratio and the goal each ratio is held to. Peak memory is taken from one run
// of each side in a child process of its own, since a process's peak can never go down.
//
//   orvix_bench --pictures DIR [--quick] [--only TEXT]...
//                                             the table (DIR holds small/large/huge .png/.jpg);
//                                             --only keeps the rows whose operation and picture
//                                             (joined by a space) hold one of the TEXTs;
//                                             --quick leaves out the very large picture and
//                                             takes fewer pairs
//   orvix_bench --peak N orvix|floor OUT ...  (internal) one run of row N, peak bytes to OUT
//   orvix_bench --command KIND SRC DST        one conversion as a whole command: KIND is convert,
//                                             gray, floor-convert or floor-gray
//   orvix_bench --command floor-batch DIR FILE...  the floor of a batch: each file to DIR as a
//                                             JPEG (load, save, dispose) under one engine start
//   orvix_bench --command floor-info FILE...  the floor of info: each file loaded, its size read
//   orvix_bench --explain DIR                 where LOADIMAGE's time goes beyond its floor's
#include <winsock2.h>
#include <windows.h>
#include <gdiplus.h>
#include <psapi.h>
#include <wininet.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/arch.h"
#include "bench/engine_by_name.h"
#include "capi/orvix_c.h"
#include "core/engine.h"
#include "core/orvix.h"
#include "core/temp_files.h"
#include "tests/load/http_server.h"

namespace {

// ---------------------------------------------------------------------------------------------
// The floor's engine: the same flat entry points the library binds, bound here by name.

EngineByName gdip;

// One engine start per floor run, as the library starts one per operation.
class EngineRun {
 public:
  EngineRun() {
    Gdiplus::GdiplusStartupInput input;
    ok_ = gdip.GdiplusStartup(&token_, &input, nullptr) == Gdiplus::Ok;
  }
  ~EngineRun() {
    if (ok_) gdip.GdiplusShutdown(token_);
  }
  bool ok() const { return ok_; }

 private:
  ULONG_PTR token_ = 0;
  bool ok_ = false;
};

struct ImageOwner {
  Gdiplus::GpImage* p = nullptr;
  ~ImageOwner() {
    if (p) gdip.GdipDisposeImage(p);
  }
};
struct GraphicsOwner {
  Gdiplus::GpGraphics* p = nullptr;
  ~GraphicsOwner() {
    if (p) gdip.GdipDeleteGraphics(p);
  }
};
struct AttributesOwner {
  Gdiplus::GpImageAttributes* p = nullptr;
  ~AttributesOwner() {
    if (p) gdip.GdipDisposeImageAttributes(p);
  }
};

std::wstring Wide(const std::string& s) {
  std::wstring w(s.size() + 1, L'\0');
  int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, w.data(), static_cast<int>(w.size()));
  w.resize(n > 0 ? n - 1 : 0);
  return w;
}

bool EncoderFor(const wchar_t* mime, CLSID* clsid) {
  UINT count = 0, size = 0;
  gdip.GdipGetImageEncodersSize(&count, &size);
  std::vector<char> buffer(size);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (!size || gdip.GdipGetImageEncoders(count, size, codecs) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i)
    if (wcscmp(codecs[i].MimeType, mime) == 0) return *clsid = codecs[i].Clsid, true;
  return false;
}

const wchar_t* MimeOf(const std::string& file) {
  std::string ext = file.substr(file.rfind('.') + 1);
  if (ext == "jpg") return L"image/jpeg";
  if (ext == "png") return L"image/png";
  return L"image/bmp";
}

bool FloorConvert(const std::string& from, const std::string& to) {
  EngineRun run;
  CLSID clsid;
  if (!run.ok() || !EncoderFor(MimeOf(to), &clsid)) return false;
  ImageOwner image;
  gdip.GdipLoadImageFromFile(Wide(from).c_str(), &image.p);
  return image.p &&
         gdip.GdipSaveImageToFile(image.p, Wide(to).c_str(), &clsid, nullptr) == Gdiplus::Ok;
}

// A resize as the engine's filter alone makes it: drawn once with its best filter, edges kept,
// which is what a reduction did before it averaged.
bool FloorResize(const std::string& from, const std::string& to, INT width, INT height) {
  EngineRun run;
  CLSID clsid;
  if (!run.ok() || !EncoderFor(MimeOf(to), &clsid)) return false;
  ImageOwner image, resized;
  gdip.GdipLoadImageFromFile(Wide(from).c_str(), &image.p);
  if (!image.p) return false;
  UINT w = 0, h = 0;
  gdip.GdipGetImageWidth(image.p, &w);
  gdip.GdipGetImageHeight(image.p, &h);
  AttributesOwner attributes;
  gdip.GdipCreateImageAttributes(&attributes.p);
  gdip.GdipSetImageAttributesWrapMode(attributes.p, Gdiplus::WrapModeTileFlipXY, 0, FALSE);
  Gdiplus::GpBitmap* bitmap = nullptr;
  gdip.GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppARGB, nullptr, &bitmap);
  resized.p = bitmap;
  if (!resized.p) return false;
  {
    GraphicsOwner canvas;
    gdip.GdipGetImageGraphicsContext(resized.p, &canvas.p);
    gdip.GdipSetPixelOffsetMode(canvas.p, Gdiplus::PixelOffsetModeHalf);
    gdip.GdipSetInterpolationMode(canvas.p, Gdiplus::InterpolationModeHighQualityBicubic);
    gdip.GdipDrawImageRectRectI(canvas.p, image.p, 0, 0, width, height, 0, 0,
                                static_cast<INT>(w), static_cast<INT>(h), Gdiplus::UnitPixel,
                                attributes.p, nullptr, nullptr);
  }
  return gdip.GdipSaveImageToFile(resized.p, Wide(to).c_str(), &clsid, nullptr) == Gdiplus::Ok;
}

bool FloorGray(const std::string& from, const std::string& to) {
  EngineRun run;
  CLSID clsid;
  if (!run.ok() || !EncoderFor(MimeOf(to), &clsid)) return false;
  ImageOwner image, gray;
  gdip.GdipLoadImageFromFile(Wide(from).c_str(), &image.p);
  if (!image.p) return false;
  UINT w = 0, h = 0;
  gdip.GdipGetImageWidth(image.p, &w);
  gdip.GdipGetImageHeight(image.p, &h);
  const float k = 0.35f;
  const Gdiplus::ColorMatrix matrix = {
      {{k, k, k, 0, 0}, {k, k, k, 0, 0}, {k, k, k, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 0, 1}}};
  AttributesOwner attributes;
  gdip.GdipCreateImageAttributes(&attributes.p);
  gdip.GdipSetImageAttributesColorMatrix(attributes.p, Gdiplus::ColorAdjustTypeDefault, TRUE,
                                         &matrix, nullptr, Gdiplus::ColorMatrixFlagsDefault);
  // The gray picture the library makes: premultiplied 32 bits, whose JPEG costs the encoder
  // about a tenth more than one of plain 32-bit ARGB (it undoes the premultiplication in each
  // pixel), so that the row compares the same work.
  Gdiplus::GpBitmap* bitmap = nullptr;
  gdip.GdipCreateBitmapFromScan0(static_cast<INT>(w), static_cast<INT>(h), 0,
                                 PixelFormat32bppPARGB, nullptr, &bitmap);
  gray.p = bitmap;
  if (!gray.p) return false;
  {
    GraphicsOwner canvas;
    gdip.GdipGetImageGraphicsContext(gray.p, &canvas.p);
    gdip.GdipDrawImageRectRectI(canvas.p, image.p, 0, 0, static_cast<INT>(w), static_cast<INT>(h),
                                0, 0, static_cast<INT>(w), static_cast<INT>(h), Gdiplus::UnitPixel,
                                attributes.p, nullptr, nullptr);
  }
  return gdip.GdipSaveImageToFile(gray.p, Wide(to).c_str(), &clsid, nullptr) == Gdiplus::Ok;
}

std::string ReadWhole(const std::string& name) {
  HANDLE f = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (f == INVALID_HANDLE_VALUE) return {};
  std::string bytes(GetFileSize(f, nullptr), '\0');
  DWORD got = 0;
  ReadFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(f);
  bytes.resize(got);
  return bytes;
}

long long FileSize(const std::string& name) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string TempPath() {
  char buffer[MAX_PATH];
  DWORD n = GetTempPathA(MAX_PATH, buffer);
  return std::string(buffer, n);
}

// ---------------------------------------------------------------------------------------------
// Captures with GDI alone: the pixels of a device context as a BMP file at the screen's depth.

bool WriteBmpOf(HDC source, int x, int y, int width, int height, const std::string& file) {
  HDC memory = CreateCompatibleDC(source);
  HBITMAP bitmap = CreateCompatibleBitmap(source, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY);
  SelectObject(memory, old);
  int bits = GetDeviceCaps(source, BITSPIXEL) * GetDeviceCaps(source, PLANES);
  BITMAPINFOHEADER info{sizeof info, width, height, 1, static_cast<WORD>(bits), BI_RGB, 0, 0, 0, 0, 0};
  DWORD stride = ((width * bits + 31) / 32) * 4;
  std::vector<char> pixels(static_cast<size_t>(stride) * height);
  int rows = GetDIBits(memory, bitmap, 0, height, pixels.data(),
                       reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  if (rows != height) return false;
  BITMAPFILEHEADER header{0x4D42, 0, 0, 0, sizeof header + sizeof info};
  header.bfSize = header.bfOffBits + static_cast<DWORD>(pixels.size());
  HANDLE f = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  WriteFile(f, &header, sizeof header, &put, nullptr);
  WriteFile(f, &info, sizeof info, &put, nullptr);
  WriteFile(f, pixels.data(), static_cast<DWORD>(pixels.size()), &put, nullptr);
  CloseHandle(f);
  return true;
}

enum class Grab { Desktop, Window, Client, ClientRect };

bool FloorCapture(Grab kind, HWND frame, HWND client, const std::string& file) {
  HWND hwnd = kind == Grab::Desktop ? GetDesktopWindow() : kind == Grab::Window ? frame : client;
  RECT r{};
  if (kind == Grab::Window || kind == Grab::Desktop) {
    GetWindowRect(hwnd, &r);
    OffsetRect(&r, -r.left, -r.top);
  } else {
    GetClientRect(hwnd, &r);
  }
  HDC dc = kind == Grab::Client || kind == Grab::ClientRect ? GetDC(hwnd) : GetWindowDC(hwnd);
  bool ok = WriteBmpOf(dc, 0, 0, r.right, r.bottom, file);
  ReleaseDC(hwnd, dc);
  return ok;
}

bool FloorDownload(const std::string& url, const std::string& file) {
  HINTERNET net = InternetOpenA("Orvix", INTERNET_OPEN_TYPE_PRECONFIG, "", "", 0);
  if (!net) return false;
  // As the library asks: from the server each time, with no copy in the cache (on Windows a
  // cached answer would time the cache, not the download).
  HINTERNET page = InternetOpenUrlA(net, url.c_str(), "", 0,
                                    INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_RELOAD |
                                        INTERNET_FLAG_NO_CACHE_WRITE,
                                    0);
  bool ok = page != nullptr;
  if (ok) {
    HANDLE f = CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           CREATE_ALWAYS, 0, nullptr);
    char buffer[4096];
    DWORD got = 0, put = 0;
    while (InternetReadFile(page, buffer, sizeof buffer, &got) && got)
      WriteFile(f, buffer, got, &put, nullptr);
    CloseHandle(f);
    InternetCloseHandle(page);
  }
  InternetCloseHandle(net);
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Objects whose replaced operations leave one step of the library to be timed alone.

// The BLOB form with a file-name form that only checks the staged file: the staging is timed.
class StagingOnly : public ORVIX {
 public:
  using ORVIX::LOADIMAGE;
  long long expected = 0;
  LONG LOADIMAGE(host::Window*, host::Str name, SHORT) override {
    return FileSize(host::Clip(name)) == expected ? 1 : 0;
  }
};

// LOADIMAGE of a web address with a conversion that does nothing: the download is timed.
class DownloadOnly : public ORVIX {
 public:
  LONG CONVERTIMAGE(host::Str, host::Str) override { return 0; }
};

// ---------------------------------------------------------------------------------------------
// The rows of the table.

struct Row {
  std::string operation, picture;
  double goal;  // the highest Orvix/floor ratio that meets the goal
  std::function<bool()> orvix, floor;
  std::function<void()> after;  // between runs, never timed
};

constexpr int BlobBytes = 100 << 20;
constexpr int DownloadBytes = 50 << 20;

// A picture whose pixels are DownloadBytes: a download is kept only when it is a picture, which
// its headers settle here without a decode (the peak column shows what a decode would add).
const std::string& DownloadBody() {
  static const std::string body = [] {
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = 1024;
    info.biHeight = DownloadBytes / (1024 * 4);
    info.biPlanes = 1;
    info.biBitCount = 32;
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + DownloadBytes;
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
    bytes.append(DownloadBytes, '\x7f');
    return bytes;
  }();
  return body;
}

// What the rows share, made when a row first needs it (a child that measures one row's peak
// makes only what that row uses).
struct Context {
  std::string pictures, out;
  std::unique_ptr<ORVIX> o;
  host::Window* window = nullptr;
  host::Blob* blob = nullptr;
  std::unique_ptr<StagingOnly> staging;
  std::unique_ptr<DownloadOnly> downloader;
  std::unique_ptr<load_tests::HttpServer> server;

  ORVIX& orvix() {
    if (!o) {
      o = std::make_unique<ORVIX>();
      o->CONSTRUCT();
    }
    return *o;
  }
  // A window of the whole screen with three 800 x 600 image controls: 1 for LOADIMAGE, 2 for
  // DISPLAYIMAGE (its picture boxes take over the control's handle), 3 for DRAWIMAGE.
  host::Window* win() {
    if (!window) {
      window = host::OpenWindow("Orvix bench", 0, 0, 1024, 768);
      for (int feq = 1; feq <= 3; ++feq) host::AddImage(window, feq, 0, 0, 800, 600);
      host::Pump();
    }
    host::SetTarget(window);
    return window;
  }
  HWND frame() { return reinterpret_cast<HWND>(host::PropNumber(win(), 0, host::prop::Handle)); }
  HWND client() {
    return reinterpret_cast<HWND>(host::PropNumber(win(), 0, host::prop::ClientHandle));
  }
  HWND control(int feq) {
    return reinterpret_cast<HWND>(host::PropNumber(win(), feq, host::prop::Handle));
  }
  host::Blob* bigBlob() {
    if (!blob) {
      std::string bytes(BlobBytes, '\0');
      for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 2654435761u >> 24);
      blob = host::NewBlob(bytes);
    }
    return blob;
  }
  StagingOnly& stager() {
    if (!staging) {
      staging = std::make_unique<StagingOnly>();
      staging->CONSTRUCT();
      staging->expected = BlobBytes;
    }
    return *staging;
  }
  DownloadOnly& download() {
    if (!downloader) {
      downloader = std::make_unique<DownloadOnly>();
      downloader->CONSTRUCT();
    }
    return *downloader;
  }
  // A web server on 127.0.0.1 of the download tests, answering with one large body.
  std::string url() {
    if (!server) {
      server = std::make_unique<load_tests::HttpServer>();
      server->Serve("/bench_download.bmp", load_tests::Body(DownloadBody()));
    }
    return server->Url("/bench_download.bmp");
  }
};

Context ctx;

void Remove(const std::string& file) { DeleteFileA(file.c_str()); }

// Takes a picture box down after a timed run. The library's boxes delete their own bitmaps;
// the floor's box leaves its bitmap to whoever made it, as a plain STATIC does.
void RemovePictureBox(HWND box, bool ownsBitmap) {
  if (!box) return;
  HGDIOBJ bitmap = reinterpret_cast<HGDIOBJ>(SendMessageA(box, STM_GETIMAGE, IMAGE_BITMAP, 0));
  DestroyWindow(box);
  if (bitmap && !ownsBitmap) DeleteObject(bitmap);
}

bool FloorLoad(const std::string& picture) {
  std::string bmp = ctx.out + "floor_load.bmp";
  if (!FloorConvert(picture, bmp)) return false;
  std::string bytes = ReadWhole(bmp);
  Remove(bmp);
  host::PropSet(ctx.win(), 1, host::prop::PictureBytes, host::Str(bytes));
  return !bytes.empty();
}

HWND floorBox = nullptr;

bool FloorDisplay(const std::string& picture) {
  EngineRun run;
  ImageOwner image, work;
  gdip.GdipLoadImageFromFile(Wide(picture).c_str(), &image.p);
  Gdiplus::PixelFormat format = 0;
  gdip.GdipGetImagePixelFormat(image.p, &format);
  Gdiplus::GpBitmap* bitmap = nullptr;
  gdip.GdipCreateBitmapFromScan0(800, 600, 0, format, nullptr, &bitmap);
  work.p = bitmap;
  GraphicsOwner canvas;
  gdip.GdipGetImageGraphicsContext(work.p, &canvas.p);
  gdip.GdipSetInterpolationMode(canvas.p, Gdiplus::InterpolationModeLowQuality);
  DWORD face = GetSysColor(COLOR_BTNFACE);
  Gdiplus::ARGB fill = 0xFF000000u | GetRValue(face) << 16 | GetGValue(face) << 8 | GetBValue(face);
  gdip.GdipGraphicsClear(canvas.p, fill);
  gdip.GdipDrawImageRectI(canvas.p, image.p, 0, 0, 800, 600);
  HBITMAP gdi = nullptr;
  gdip.GdipCreateHBITMAPFromBitmap(bitmap, &gdi, fill);
  floorBox = CreateWindowExA(WS_EX_TRANSPARENT, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_BITMAP,
                             0, 0, 800, 600, ctx.client(), nullptr, GetModuleHandleA(nullptr),
                             nullptr);
  SendMessageA(floorBox, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(gdi));
  return image.p && gdi && floorBox;
}

bool FloorDraw(const std::string& picture, HWND control, int angle) {
  EngineRun run;
  ImageOwner image;
  gdip.GdipLoadImageFromFile(Wide(picture).c_str(), &image.p);
  RECT r{0, 0, 800, 600};
  InvalidateRect(ctx.client(), &r, TRUE);
  HDC dc = GetWindowDC(control);
  GraphicsOwner canvas;
  gdip.GdipCreateFromHDC(dc, &canvas.p);
  UpdateWindow(ctx.client());
  if (image.p) {
    gdip.GdipRotateWorldTransform(canvas.p, static_cast<float>(angle - 180),
                                  Gdiplus::MatrixOrderAppend);
    gdip.GdipTranslateWorldTransform(canvas.p, 400.0f, 300.0f, Gdiplus::MatrixOrderAppend);
    gdip.GdipDrawImageRectI(canvas.p, image.p, 400, 300, -800, -600);
    gdip.GdipResetWorldTransform(canvas.p);
  }
  gdip.GdipDeleteGraphics(canvas.p);
  canvas.p = nullptr;
  ReleaseDC(control, dc);
  return image.p != nullptr;
}

bool FloorStage(host::Blob* blob) {
  std::string name = ctx.out + "floor_staging.tmp";
  HANDLE f = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                         CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  static char buffer[32768];
  for (LONG at = 0; at < BlobBytes; at += sizeof buffer) {
    LONG n = std::min<LONG>(sizeof buffer, BlobBytes - at);
    host::BlobSlice(blob, at, at + n - 1, buffer);
    DWORD put = 0;
    WriteFile(f, buffer, static_cast<DWORD>(n), &put, nullptr);
  }
  CloseHandle(f);
  bool whole = FileSize(name) == BlobBytes;
  Remove(name);
  return whole;
}

std::vector<Row> Rows(bool quick) {
  std::vector<Row> rows;
  std::vector<std::pair<std::string, double>> sizes = {{"small", 1.15}, {"large", 1.05}};
  if (!quick) sizes.push_back({"huge", 1.05});
  std::string out = ctx.out;
  for (auto& [size, goal] : sizes) {
    std::string png = ctx.pictures + size + ".png", jpg = ctx.pictures + size + ".jpg";
    std::string label = size == "small" ? "small 640x480"
                        : size == "large" ? "large 4000x3000"
                                          : "very large 10000x10000";
    auto conversion = [&, png, jpg, label, goal](const std::string& name, const std::string& from,
                                                 const std::string& ext, bool gray) {
      std::string a = out + "orvix" + ext, b = out + "floor" + ext;
      rows.push_back({name, label, goal,
                      [=] {
                        return (gray ? ctx.orvix().CONVERTTOGRAYSCALEIMAGE(from, a)
                                     : ctx.orvix().CONVERTIMAGE(from, a)) == 1 &&
                               FileSize(a) > 0;
                      },
                      [=] { return gray ? FloorGray(from, b) : FloorConvert(from, b); },
                      [=] { Remove(a), Remove(b); }});
    };
    conversion("CONVERTIMAGE PNG->JPEG", png, ".jpg", false);
    conversion("CONVERTIMAGE PNG->BMP", png, ".bmp", false);
    conversion("CONVERTIMAGE JPEG->PNG", jpg, ".png", false);
    conversion("CONVERTTOGRAYSCALEIMAGE JPEG->JPEG", jpg, ".jpg", true);
    rows.push_back({"LOADIMAGE PNG into a control", label, goal,
                    [=] { return ctx.orvix().LOADIMAGE(ctx.win(), host::Str(png), 1) == 1; },
                    [=] { return FloorLoad(png); }, [] {}});
    rows.push_back({"DISPLAYIMAGE JPEG 800x600", label, goal,
                    [=] {
                      ctx.orvix().HPICTUREBOX = 0;
                      return ctx.orvix().DISPLAYIMAGE(ctx.win(), host::Str(jpg), 2, 0, 0) == 1 &&
                             ctx.orvix().HPICTUREBOX != 0;
                    },
                    [=] { return FloorDisplay(jpg); },
                    [] {
                      if (ctx.o) RemovePictureBox(reinterpret_cast<HWND>(ctx.o->HPICTUREBOX), true);
                      RemovePictureBox(std::exchange(floorBox, nullptr), false);
                    }});
    rows.push_back({"DRAWIMAGE JPEG at 45 degrees", label, goal,
                    [=] { return ctx.orvix().DRAWIMAGE(ctx.win(), host::Str(jpg), 3, 0, 0, 45) == 1; },
                    [=] { return FloorDraw(jpg, ctx.control(3), 45); }, [] {}});
  }
  {
    // Averaging reads every source pixel once, where the engine's filter samples a few: its
    // cost is held to half again the engine's drawing.
    std::string png = ctx.pictures + "large.png", a = out + "orvix_resized.png",
                b = out + "floor_resized.png";
    rows.push_back({"resize into 1024x1024 (PNG)", "large 4000x3000", 1.5,
                    [=] {
                      return orvix_convert_ex(&ctx.orvix(), png.c_str(), a.c_str(), 0, 1024, 1024,
                                              0, nullptr) == 1 &&
                             FileSize(a) > 0;
                    },
                    [=] { return FloorResize(png, b, 1024, 768); },
                    [=] { Remove(a), Remove(b); }});
  }
  auto capture = [&](const std::string& name, Grab kind) {
    std::string a = out + "orvix_capture.bmp", b = out + "floor_capture.bmp";
    rows.push_back({name, "1024x768 screen", 1.15,
                    [=] {
                      ctx.win();
                      ORVIX& o = ctx.orvix();
                      switch (kind) {
                        case Grab::Desktop: o.CAPTUREDESKTOPTOBMP(a); break;
                        case Grab::Window: o.CAPTUREWINDOWTOBMP(a); break;
                        case Grab::Client: o.CAPTURECLIENTTOBMP(a); break;
                        case Grab::ClientRect: {
                          RECT r{};
                          GetClientRect(ctx.client(), &r);
                          o.CAPTURECLIENTRECTTOBMP(a, 0, 0, r.right, r.bottom);
                          break;
                        }
                      }
                      return FileSize(a) > 0;
                    },
                    [=] { return FloorCapture(kind, ctx.frame(), ctx.client(), b); },
                    [=] { Remove(a), Remove(b); }});
  };
  capture("CAPTUREDESKTOPTOBMP", Grab::Desktop);
  capture("CAPTUREWINDOWTOBMP", Grab::Window);
  capture("CAPTURECLIENTTOBMP", Grab::Client);
  capture("CAPTURECLIENTRECTTOBMP", Grab::ClientRect);
  rows.push_back({"LOADIMAGE BLOB form (staging)", "100 MB BLOB", 1.10,
                  [] { return ctx.stager().LOADIMAGE(ctx.win(), ctx.bigBlob(), 1) == 1; },
                  [] { return FloorStage(ctx.bigBlob()); }, [] {}});
  rows.push_back({"LOADIMAGE web download", "50 MB from 127.0.0.1", 1.05,
                  [] {
                    std::string url = ctx.url();
                    LONG r = ctx.download().LOADIMAGE(ctx.win(), host::Str(url), 1);
                    return r != 0 && FileSize(TempPath() + "bench_download.bmp") ==
                                            static_cast<long long>(DownloadBody().size());
                  },
                  [] { return FloorDownload(ctx.url(), ctx.out + "floor_download.bmp"); },
                  [] {
                    Remove(TempPath() + "bench_download.bmp");
                    Remove(ctx.out + "floor_download.bmp");
                  }});
  return rows;
}

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Times of the runs that did the work, as pairs (one run of each side within the same moment),
// and the ratio of each pair; empty when any run failed.
struct Timing {
  std::vector<double> orvix, floor, ratios;
  bool orvixFailed = false, floorFailed = false;
};

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  double at = q * static_cast<double>(v.size() - 1);
  size_t low = static_cast<size_t>(at);
  size_t high = std::min(low + 1, v.size() - 1);
  return v[low] + (v[high] - v[low]) * (at - static_cast<double>(low));
}

// How many pairs a row takes: at least minimum, then more until the interquartile range of the
// paired ratios has settled (it moved by less than 0.01 over the last five pairs) or the row has
// had its time (bound, in milliseconds) or maximum pairs.
struct Budget {
  int minimum, maximum;
  double bound;
};

Timing Measure(const Row& row, const Budget& budget, bool warmUp) {
  Timing t;
  auto once = [&](const std::function<bool()>& run, std::vector<double>& times, bool& failed) {
    double start = Now();
    bool ok = run();
    double took = Now() - start;
    row.after();
    if (!ok) failed = true;
    times.push_back(took);
  };
  // One untimed run of each side first: file caches and the engine's first-use costs.
  std::vector<double> warm;
  if (warmUp) {
    once(row.orvix, warm, t.orvixFailed);
    once(row.floor, warm, t.floorFailed);
  }
  std::vector<double> spreads;
  double began = Now();
  for (int i = 0; i < budget.maximum && !t.orvixFailed && !t.floorFailed; ++i) {
    // A B, then B A: neither side always runs on the warmer cache.
    if (i % 2) {
      once(row.floor, t.floor, t.floorFailed);
      once(row.orvix, t.orvix, t.orvixFailed);
    } else {
      once(row.orvix, t.orvix, t.orvixFailed);
      once(row.floor, t.floor, t.floorFailed);
    }
    host::Pump();
    t.ratios.push_back(t.orvix.back() / t.floor.back());
    spreads.push_back(Quantile(t.ratios, 0.75) - Quantile(t.ratios, 0.25));
    int n = static_cast<int>(spreads.size());
    bool settled = n >= 6 && std::fabs(spreads[n - 1] - spreads[n - 6]) < 0.01;
    if (n >= budget.minimum && (settled || Now() - began > budget.bound)) break;
  }
  return t;
}

// Whether the goal is met: "yes" when the whole spread of the ratio (its interquartile range) lies
// at or below it, "NO" when the whole spread lies above it, and "yes~" when the spread holds it
// (not shown to miss).
std::string Verdict(const std::vector<double>& ratios, double goal) {
  if (ratios.empty()) return "-";
  if (Quantile(ratios, 0.25) > goal) return "NO";
  return Quantile(ratios, 0.75) <= goal ? "yes" : "yes~";
}

// The peak working set of a child that does row `index` once on one side; 0 when it failed.
double PeakOf(const std::string& self, const std::vector<std::string>& args, size_t index,
              const char* side) {
  std::string out = ctx.out + "peak_" + side + ".txt";
  Remove(out);
  std::string command = "\"" + self + "\" --peak " + std::to_string(index) + " " + side + " \"" +
                        out + "\"";
  for (auto& a : args) command += " \"" + a + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return 0;
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::string text = ReadWhole(out);
  Remove(out);
  return text.empty() ? 0 : std::stod(text);
}

double PeakBytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return static_cast<double>(counters.PeakWorkingSetSize);
}

std::string Fixed(double v, int decimals) {
  if (std::isnan(v)) return "-";
  char buffer[64];
  snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
  return buffer;
}

void Print(const std::vector<std::string>& cells, const std::vector<int>& widths) {
  std::string line = "|";
  for (size_t i = 0; i < cells.size(); ++i) {
    std::string c = cells[i];
    c.resize(std::max<size_t>(c.size(), static_cast<size_t>(widths[i])), ' ');
    line += " " + c + " |";
  }
  puts(line.c_str());
  fflush(stdout);
}

// The floors of the tool's batch and info: the same engine calls in one process, one engine
// start around them all.
int FloorBatch(const std::string& folder, const std::vector<std::string>& files) {
  if (!gdip.Bind(true)) return 1;
  EngineRun run;
  CLSID clsid;
  if (!run.ok() || !EncoderFor(L"image/jpeg", &clsid)) return 1;
  int failed = 0;
  for (const std::string& file : files) {
    std::string name = file.substr(file.find_last_of("\\/") + 1);
    std::string to = folder + "\\" + name.substr(0, name.rfind('.')) + ".jpg";
    ImageOwner image;
    gdip.GdipLoadImageFromFile(Wide(file).c_str(), &image.p);
    if (!image.p || gdip.GdipSaveImageToFile(image.p, Wide(to).c_str(), &clsid, nullptr) != Gdiplus::Ok)
      ++failed;
  }
  return failed ? 2 : 0;
}

int FloorInfo(const std::vector<std::string>& files) {
  if (!gdip.Bind(true)) return 1;
  EngineRun run;
  int failed = 0;
  for (const std::string& file : files) {
    ImageOwner image;
    UINT width = 0, height = 0;
    gdip.GdipLoadImageFromFile(Wide(file).c_str(), &image.p);
    if (!image.p) {
      ++failed;
      continue;
    }
    gdip.GdipGetImageWidth(image.p, &width);
    gdip.GdipGetImageHeight(image.p, &height);
    printf("%s: %u x %u\n", file.c_str(), width, height);
  }
  return failed ? 2 : 0;
}

int Command(const std::string& kind, const std::string& from, const std::string& to) {
  if (kind == "floor-convert" || kind == "floor-gray")
    return gdip.Bind(true) && (kind == "floor-gray" ? FloorGray(from, to) : FloorConvert(from, to))
               ? 0
               : 1;
  ORVIX o;
  o.CONSTRUCT();
  LONG r = kind == "gray" ? o.CONVERTTOGRAYSCALEIMAGE(from, to) : o.CONVERTIMAGE(from, to);
  return r == 1 ? 0 : 1;
}

// LOADIMAGE against its floor, step by step: each step of both sides timed in rounds (every
// step once a round, so that all see the same moment of the machine), medians in milliseconds.
void ExplainLoadImage(const std::string& size, const char* label, int rounds) {
  const std::string png = ctx.pictures + size + ".png";
  const std::string bmp = ctx.out + "explain.bmp";
  ORVIX& o = ctx.orvix();
  host::Window* w = ctx.win();
  FloorConvert(png, bmp);
  const std::string bytes = ReadWhole(bmp);
  struct Step {
    const char* side;
    const char* name;
    std::function<void()> run;
    std::vector<double> times;
  };
  std::vector<Step> steps = {
      {"Orvix", "LOADIMAGE, whole", [&] { o.LOADIMAGE(w, host::Str(png), 1); }, {}},
      {"Orvix", "  CONVERTIMAGE PNG->BMP (its conversion)",
       [&] { o.CONVERTIMAGE(png, bmp); }, {}},
      {"Orvix", "    engine start and stop (Scope)",
       [&] { orvix::engine::Scope scope; }, {}},
      {"Orvix", "    encoder lookup (GETENCODERCLSID)",
       [&] {
         ORVIX_GUID clsid;
         o.GETENCODERCLSID("image/bmp", &clsid);
       }, {}},
      {"Orvix", "    same-file check (two opens, identities)",
       [&] {
         for (const std::string* name : {&png, &bmp}) {
           HANDLE h = CreateFileA(name->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
           BY_HANDLE_FILE_INFORMATION info;
           GetFileInformationByHandle(h, &info);
           CloseHandle(h);
         }
       }, {}},
      {"Orvix", "  dated temporary name (reserve, remove)",
       [&] { Remove(orvix::ReserveDatedTempName()); }, {}},
      {"Orvix", "  the BMP read back and handed to the control",
       [&] {
         std::string back = ReadWhole(bmp);
         host::PropSet(w, 1, host::prop::PictureBytes, host::Str(back));
       }, {}},
      {"floor", "the floor, whole", [&] { FloorLoad(png); }, {}},
      {"floor", "  its conversion PNG->BMP", [&] { FloorConvert(png, bmp); }, {}},
      {"floor", "  the BMP handed to the control",
       [&] { host::PropSet(w, 1, host::prop::PictureBytes, host::Str(bytes)); }, {}},
  };
  for (int round = 0; round < rounds; ++round) {
    for (Step& step : steps) {
      double start = Now();
      step.run();
      step.times.push_back(Now() - start);
    }
    host::Pump();
  }
  printf("Where LOADIMAGE's time goes (%s PNG; medians of %d rounds, ms):\n", label, rounds);
  for (const Step& step : steps)
    printf("  %s  %-6s %-46s %8.2f\n", BenchArch, step.side, step.name, Median(step.times));
  Remove(bmp);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  host::SetMessageSink([](const char* text, const char*, long, void*) {
    fprintf(stderr, "message: %s\n", text);
  }, nullptr);
  if (args.size() >= 3 && args[0] == "--command" && args[1] == "floor-batch")
    return FloorBatch(args[2], std::vector<std::string>(args.begin() + 3, args.end()));
  if (args.size() >= 2 && args[0] == "--command" && args[1] == "floor-info")
    return FloorInfo(std::vector<std::string>(args.begin() + 2, args.end()));
  if (args.size() == 4 && args[0] == "--command") return Command(args[1], args[2], args[3]);
  if (args.size() == 2 && args[0] == "--explain") {
    ctx.pictures = args[1];
    if (ctx.pictures.back() != '\\') ctx.pictures += '\\';
    ctx.out = ctx.pictures + "out\\";
    CreateDirectoryA(ctx.out.c_str(), nullptr);
    if (!gdip.Bind(true)) return 1;
    ExplainLoadImage("small", "small 640x480", 25);
    ExplainLoadImage("large", "large 4000x3000", 7);
    return 0;
  }

  bool quick = false;
  std::vector<std::string> passOn;  // the options a peak child needs to build the same rows
  size_t peakRow = SIZE_MAX;
  std::string peakSide, peakOut;
  std::vector<std::string> only;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--quick") {
      quick = true;
      passOn.push_back(args[i]);
    } else if (args[i] == "--pictures" && i + 1 < args.size()) {
      ctx.pictures = args[++i];
      if (!ctx.pictures.empty() && ctx.pictures.back() != '\\') ctx.pictures += '\\';
      passOn.push_back("--pictures");
      passOn.push_back(args[i]);
    } else if (args[i] == "--only" && i + 1 < args.size()) {
      only.push_back(args[++i]);
    } else if (args[i] == "--peak" && i + 3 < args.size()) {
      peakRow = std::stoul(args[i + 1]);
      peakSide = args[i + 2];
      peakOut = args[i + 3];
      i += 3;
    }
  }
  if (ctx.pictures.empty()) {
    fprintf(stderr, "usage: orvix_bench --pictures DIR [--quick] [--only TEXT]...\n");
    return 2;
  }
  ctx.out = ctx.pictures + "out\\";
  CreateDirectoryA(ctx.out.c_str(), nullptr);
  if (!gdip.Bind(true)) {
    fprintf(stderr, "orvix_bench: the engine does not bind\n");
    return 1;
  }
  std::vector<Row> rows = Rows(quick);

  if (peakRow != SIZE_MAX) {
    if (peakRow >= rows.size()) return 2;
    const Row& row = rows[peakRow];
    ctx.win();  // the same window for both sides, whether or not the side needs it
    bool ok = peakSide == "orvix" ? row.orvix() : row.floor();
    double peak = PeakBytes();
    row.after();
    FILE* f = fopen(peakOut.c_str(), "w");
    if (f) fprintf(f, "%.0f\n", ok ? peak : 0.0), fclose(f);
    return ok ? 0 : 1;
  }

  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::vector<int> widths = {36, 22, 4, 9, 9, 6, 11, 5, 5, 5, 9, 9, 6, 5};
  Print({"operation", "picture", "arch", "Orvix ms", "floor ms", "ratio", "IQR", "pairs", "goal",
         "met", "peak MB O", "peak MB F", "ratio", "met"},
        widths);
  Print({"---", "---", "---", "---", "---", "---", "---", "---", "---", "---", "---", "---", "---",
         "---"},
        widths);
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const std::string name = row.operation + " " + row.picture;
    if (!only.empty() && std::none_of(only.begin(), only.end(), [&](const std::string& text) {
          return name.find(text) != std::string::npos;
        }))
      continue;
    bool small = row.picture.rfind("small", 0) == 0 || row.picture.rfind("1024", 0) == 0;
    bool huge = row.picture.rfind("very", 0) == 0;
    // A very large picture takes seconds a run: no caches to warm, and two pairs.
    Budget budget = huge    ? Budget{2, 2, 0}
                    : quick ? Budget{3, 9, 1000}
                    : small ? Budget{11, 61, 8000}
                            : Budget{7, 31, 15000};
    Timing t = Measure(row, budget, !huge);
    bool failedRow = t.orvixFailed || t.floorFailed;
    double o = t.orvixFailed ? NAN : Median(t.orvix), f = t.floorFailed ? NAN : Median(t.floor);
    double ratio = failedRow ? NAN : Median(t.ratios);
    std::string spread = failedRow ? "-"
                                   : Fixed(Quantile(t.ratios, 0.25), 2) + "-" +
                                         Fixed(Quantile(t.ratios, 0.75), 2);
    double po = t.orvixFailed ? 0 : PeakOf(self, passOn, i, "orvix") / 1048576.0;
    double pf = t.floorFailed ? 0 : PeakOf(self, passOn, i, "floor") / 1048576.0;
    double peakRatio = po > 0 && pf > 0 ? po / pf : NAN;
    std::string failed = t.orvixFailed ? "FAILED" : "-";
    Print({row.operation, row.picture, BenchArch, t.orvixFailed ? "failed" : Fixed(o, 1),
           t.floorFailed ? "failed" : Fixed(f, 1), Fixed(ratio, 3), spread,
           std::to_string(t.ratios.size()), Fixed(row.goal, 2),
           failedRow ? failed : Verdict(t.ratios, row.goal),
           po > 0 ? Fixed(po, 1) : "-", pf > 0 ? Fixed(pf, 1) : "-", Fixed(peakRatio, 3),
           std::isnan(peakRatio) ? failed : peakRatio <= 1.10 ? "yes" : "NO"},
          widths);
  }
  if (ctx.window) host::CloseWindow(ctx.window);
  if (ctx.blob) host::DisposeBlob(ctx.blob);
  return 0;
}
