// The tool binds the engine on its own, by name as the library does, for the few queries the
// library's class does not offer (the recognised format above all).
#include "picture_info.h"

#include <windows.h>
#include <gdiplus.h>

#include "core/handles.h"
#include "core/picture_structure.h"
#include "core/wide_text.h"

namespace cli {

namespace {

namespace flat = Gdiplus::DllExports;

struct Engine {
  decltype(&Gdiplus::GdiplusStartup) Startup = nullptr;
  decltype(&Gdiplus::GdiplusShutdown) Shutdown = nullptr;
  decltype(&flat::GdipLoadImageFromFile) Load = nullptr;
  decltype(&flat::GdipDisposeImage) Dispose = nullptr;
  decltype(&flat::GdipGetImageRawFormat) RawFormat = nullptr;
  decltype(&flat::GdipGetImageWidth) Width = nullptr;
  decltype(&flat::GdipGetImageHeight) Height = nullptr;
  decltype(&flat::GdipGetImagePixelFormat) PixelFormat = nullptr;
  orvix::UniqueModule module;

  bool Bind() {
    module.reset(LoadLibraryA("GDIPLUS.DLL"));
    if (!module) return false;
    bool all = true;
    auto resolve = [&](auto& entry, const char* name) {
      entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(
          reinterpret_cast<void*>(GetProcAddress(module.get(), name)));
      all = all && entry;
    };
    resolve(Startup, "GdiplusStartup");
    resolve(Shutdown, "GdiplusShutdown");
    resolve(Load, "GdipLoadImageFromFile");
    resolve(Dispose, "GdipDisposeImage");
    resolve(RawFormat, "GdipGetImageRawFormat");
    resolve(Width, "GdipGetImageWidth");
    resolve(Height, "GdipGetImageHeight");
    resolve(PixelFormat, "GdipGetImagePixelFormat");
    return all;
  }
};

// One start and stop of the engine, and an image released through it; declared in this order.
struct Scope {
  explicit Scope(Engine& e) : engine(e) {
    Gdiplus::GdiplusStartupInput input;
    started = engine.Startup(&token, &input, nullptr) == Gdiplus::Ok;
  }
  ~Scope() {
    if (started) engine.Shutdown(token);
  }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
  Engine& engine;
  ULONG_PTR token = 0;
  bool started = false;
};

struct Picture {
  explicit Picture(Engine& e) : engine(e) {}
  ~Picture() {
    if (p) engine.Dispose(p);
  }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  Engine& engine;
  Gdiplus::GpImage* p = nullptr;
};

// The engine's format identifiers differ only in their first field.
std::string FormatName(const GUID& g) {
  static constexpr struct {
    unsigned long data1;
    const char* name;
  } formats[] = {{0xb96b3caa, "BMP"},  {0xb96b3cab, "BMP"},  {0xb96b3cac, "EMF"},
                 {0xb96b3cad, "WMF"},  {0xb96b3cae, "JPEG"}, {0xb96b3caf, "PNG"},
                 {0xb96b3cb0, "GIF"},  {0xb96b3cb1, "TIFF"}, {0xb96b3cb2, "EXIF"},
                 {0xb96b3cb5, "ICON"}};
  for (const auto& f : formats)
    if (g.Data1 == f.data1) return f.name;
  return "unknown";
}

std::string PixelFormatName(Gdiplus::PixelFormat f) {
  static constexpr struct {
    Gdiplus::PixelFormat format;
    const char* name;
  } names[] = {
      {PixelFormat1bppIndexed, "1bppIndexed"}, {PixelFormat4bppIndexed, "4bppIndexed"},
      {PixelFormat8bppIndexed, "8bppIndexed"}, {PixelFormat16bppGrayScale, "16bppGrayScale"},
      {PixelFormat16bppRGB555, "16bppRGB555"}, {PixelFormat16bppRGB565, "16bppRGB565"},
      {PixelFormat16bppARGB1555, "16bppARGB1555"}, {PixelFormat24bppRGB, "24bppRGB"},
      {PixelFormat32bppRGB, "32bppRGB"},       {PixelFormat32bppARGB, "32bppARGB"},
      {PixelFormat32bppPARGB, "32bppPARGB"},   {PixelFormat48bppRGB, "48bppRGB"},
      {PixelFormat64bppARGB, "64bppARGB"},     {PixelFormat64bppPARGB, "64bppPARGB"},
  };
  for (const auto& n : names)
    if (n.format == f) return n.name;
  return "unknown";
}

}  // namespace

std::optional<PictureInfo> Inspect(const std::string& file) {
  Engine engine;
  if (!engine.Bind()) return std::nullopt;
  Scope scope(engine);
  if (!scope.started) return std::nullopt;
  Picture image(engine);
  // The library's own check of the structure first: some damaged files end the engine.
  if (!orvix::PossiblePictureFile(file)) return std::nullopt;
  if (engine.Load(orvix::WideText(file).get(), &image.p) != Gdiplus::Ok || !image.p)
    return std::nullopt;
  GUID format{};
  Gdiplus::PixelFormat pixels = 0;
  PictureInfo info;
  engine.RawFormat(image.p, &format);
  engine.Width(image.p, &info.width);
  engine.Height(image.p, &info.height);
  engine.PixelFormat(image.p, &pixels);
  if (info.width == 0 || info.height == 0) return std::nullopt;
  info.format = FormatName(format);
  info.pixelFormat = PixelFormatName(pixels);
  return info;
}

}  // namespace cli
