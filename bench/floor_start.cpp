// floor_start: one conversion with the engine's calls alone, in a program that links nothing of
// Orvix (neither orvix.dll nor hostrt.dll), so that the tool's start-up is timed against the
// start-up the engine itself costs (scripts/bench.sh). orvix_bench's floors link the library
// for their in-process rows and so carry its loading.
//
//   floor_start SRC DST    SRC converted to DST's type (by its extension); exit 0 when written
#include <cstring>
#include <string>
#include <vector>

#include "bench/engine_by_name.h"

namespace {

// Every entry the library binds, bound by name as it does.
EngineByName gdip;

std::wstring Wide(const char* s) {
  std::wstring w(std::strlen(s) + 1, L'\0');
  int n = MultiByteToWideChar(CP_ACP, 0, s, -1, w.data(), static_cast<int>(w.size()));
  w.resize(n > 0 ? n - 1 : 0);
  return w;
}

const wchar_t* MimeOf(const char* file) {
  const char* dot = std::strrchr(file, '.');
  std::string ext = dot ? dot + 1 : "";
  if (ext == "jpg") return L"image/jpeg";
  if (ext == "png") return L"image/png";
  return L"image/bmp";
}

bool Convert(const char* from, const char* to) {
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  if (gdip.GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;
  bool written = false;
  UINT count = 0, size = 0;
  gdip.GdipGetImageEncodersSize(&count, &size);
  std::vector<char> buffer(size);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (size && gdip.GdipGetImageEncoders(count, size, codecs) == Gdiplus::Ok) {
    for (UINT i = 0; i < count; ++i) {
      if (wcscmp(codecs[i].MimeType, MimeOf(to)) != 0) continue;
      Gdiplus::GpImage* image = nullptr;
      gdip.GdipLoadImageFromFile(Wide(from).c_str(), &image);
      written = image && gdip.GdipSaveImageToFile(image, Wide(to).c_str(), &codecs[i].Clsid,
                                                  nullptr) == Gdiplus::Ok;
      if (image) gdip.GdipDisposeImage(image);
      break;
    }
  }
  gdip.GdiplusShutdown(token);
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  return argc == 3 && gdip.Bind(false) && Convert(argv[1], argv[2]) ? 0 : 1;
}
