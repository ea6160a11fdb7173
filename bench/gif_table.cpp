// gif_table: the GIF table of the benchmark. Each picture is converted by the library to GIF
// and to PNG in interleaved pairs (medians, with the fastest and slowest run), and the GIF's
// PSNR against its source is printed beside that of ImageMagick's default GIF of the same
// picture, which bench/gif_table.sh makes first.
//
//   gif_table DIR REPETITIONS NAME...   DIR\NAME.png is the source, DIR\NAME.magick.gif
//                                       ImageMagick's GIF; the library writes into DIR\out\.
// Goals: PSNR within 1 dB of ImageMagick's or better, and exact for a picture of at most 256
// colours; the GIF of a large picture takes no longer than its PNG.
#include <windows.h>
#include <gdiplus.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/handles.h"
#include "bench/arch.h"
#include "core/orvix.h"
#include "core/palette_quantizer.h"
#include "tests/support/psnr.h"

namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;
};

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Decoded with the engine linked directly, as the tests decode.
Picture Decode(const std::string& file) {
  Picture p;
  Gdiplus::Bitmap bitmap(Wide(file).c_str());
  if (bitmap.GetLastStatus() != Gdiplus::Ok) return p;
  Gdiplus::Rect all(0, 0, static_cast<INT>(bitmap.GetWidth()),
                    static_cast<INT>(bitmap.GetHeight()));
  Gdiplus::BitmapData data{};
  if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) !=
      Gdiplus::Ok)
    return p;
  p.width = all.Width;
  p.height = all.Height;
  p.argb.resize(static_cast<size_t>(p.width) * p.height);
  for (int y = 0; y < p.height; ++y)
    memcpy(&p.argb[static_cast<size_t>(y) * p.width],
           static_cast<const char*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride,
           static_cast<size_t>(p.width) * 4);
  bitmap.UnlockBits(&data);
  return p;
}

// Against the source: NaN when the other picture is missing or of another size.
double Psnr(const Picture& source, const Picture& other) {
  if (source.argb.empty() || source.width != other.width || source.height != other.height)
    return NAN;
  return testing_support::Psnr(source.argb, other.argb);
}

size_t Colours(const Picture& p) {
  std::unordered_set<uint32_t> seen(p.argb.begin(), p.argb.end());
  return seen.size();
}

// Runs of one kind of work: each run's milliseconds, and whether any run failed.
struct Runs {
  std::vector<double> ms;
  bool failed = false;
  template <class Work>
  void Time(Work work) {
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    failed = !work() || failed;
    QueryPerformanceCounter(&end);
    ms.push_back(1000.0 * double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart));
  }
  std::string Text() const {
    if (failed || ms.empty()) return "failed";
    std::vector<double> s = ms;
    std::sort(s.begin(), s.end());
    char text[64];
    snprintf(text, sizeof text, "%.0f (%.0f-%.0f)", s[s.size() / 2], s.front(), s.back());
    return text;
  }
  double Median() const {
    std::vector<double> s = ms;
    std::sort(s.begin(), s.end());
    return failed || s.empty() ? NAN : s[s.size() / 2];
  }
};

std::string Decibels(double v) {
  if (std::isnan(v)) return "-";
  if (std::isinf(v)) return "exact";
  char text[32];
  snprintf(text, sizeof text, "%.2f", v);
  return text;
}

void Print(const std::vector<std::string>& c) {
  printf("| %-11s | %-4s | %-11s | %-7s | %-8s | %-5s | %-3s | %-19s | %-13s | %-19s | %-16s "
         "| %-3s |\n",
         c[0].c_str(), c[1].c_str(), c[2].c_str(), c[3].c_str(), c[4].c_str(), c[5].c_str(),
         c[6].c_str(), c[7].c_str(), c[8].c_str(), c[9].c_str(), c[10].c_str(), c[11].c_str());
  fflush(stdout);
}

// Prints the table; gives the name of its largest picture.
std::string Table(const std::string& dir, int repetitions, const std::vector<std::string>& names) {
  std::string largest;
  long long largestArea = 0;
  ORVIX o;
  o.CONSTRUCT();
  Print({"picture", "arch", "size", "colours", "Orvix dB", "IM dB", "met", "Orvix GIF ms",
         "palette ms", "engine GIF ms", "Orvix PNG ms", "met"});
  Print({"---", "---", "---", "---", "---", "---", "---", "---", "---", "---", "---", "---"});
  for (const std::string& name : names) {
    const std::string source = dir + name + ".png", out = dir + "out\\" + name;
    Picture original = Decode(source);
    if (original.argb.empty()) {
      fprintf(stderr, "gif_table: %s does not decode\n", source.c_str());
      continue;
    }
    // The GIF; the palette work alone (in memory); the engine alone, writing a GIF of the
    // library's GIF (already indexed: no palette work); and the PNG. One untimed round first
    // (file caches), then rounds that turn which work goes first.
    std::vector<uint8_t> indices(original.argb.size());
    auto gif = [&] { return o.CONVERTIMAGE(source, out + ".orvix.gif") == 1; };
    auto palette = [&] {
      const int w = original.width, h = original.height;
      return !orvix::QuantizeToPalette({original.argb.data(), w, h, w * 4},
                                       {indices.data(), w, h, w})
                  .empty();
    };
    auto engine = [&] { return o.CONVERTIMAGE(out + ".orvix.gif", out + ".engine.gif") == 1; };
    auto png = [&] { return o.CONVERTIMAGE(source, out + ".orvix.png") == 1; };
    Runs runs[4];
    const std::function<bool()> work[4] = {gif, palette, engine, png};
    for (int i = 0; i <= repetitions; ++i)
      for (int k = 0; k < 4; ++k) {
        Runs& r = runs[(k + i) % 4];
        r.Time(work[(k + i) % 4]);
        if (i == 0) r.ms.clear();
      }
    const size_t colours = Colours(original);
    const double ours = runs[0].failed ? NAN : Psnr(original, Decode(out + ".orvix.gif"));
    const double theirs = Psnr(original, Decode(dir + name + ".magick.gif"));
    const bool quality = colours <= 256 ? std::isinf(ours) : ours >= theirs - 1.0;
    // The time goal holds for large pictures; small ones show their times for comparison.
    const long long area = original.width * static_cast<long long>(original.height);
    const bool large = area >= 4000000;
    if (area > largestArea && !runs[0].failed) largestArea = area, largest = name;
    const bool speed = runs[0].Median() <= runs[3].Median();
    Print({name, BenchArch,
           std::to_string(original.width) + " x " + std::to_string(original.height),
           std::to_string(colours), Decibels(ours), Decibels(theirs), quality ? "yes" : "NO",
           runs[0].Text(), runs[1].Text(), runs[2].Text(), runs[3].Text(),
           large ? (speed ? "yes" : "NO") : "-"});
  }
  return largest;
}

bool EncoderClsid(const wchar_t* mime, CLSID* clsid) {
  UINT count = 0, size = 0;
  if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
  std::vector<char> block(size);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(block.data());
  if (Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i)
    if (wcscmp(codecs[i].MimeType, mime) == 0) return *clsid = codecs[i].Clsid, true;
  return false;
}

// The engine's encoder writing into a memory stream, then the bytes to the file in one write.
bool SaveThroughMemory(Gdiplus::Image& picture, const CLSID& clsid, const std::wstring& file) {
  orvix::UniqueStream memory;
  if (CreateStreamOnHGlobal(nullptr, TRUE, memory.put()) != S_OK ||
      picture.Save(memory.get(), &clsid, nullptr) != Gdiplus::Ok)
    return false;
  STATSTG about{};
  HGLOBAL block = nullptr;
  if (memory.get()->Stat(&about, STATFLAG_NONAME) != S_OK ||
      GetHGlobalFromStream(memory.get(), &block) != S_OK)
    return false;
  orvix::GlobalLockGuard bytes(block);
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  orvix::UniqueKernelHandle out = orvix::OwnedFile(h);
  const DWORD size = static_cast<DWORD>(about.cbSize.QuadPart);
  DWORD written = 0;
  return bytes.get() && out && WriteFile(out.get(), bytes.get(), size, &written, nullptr) &&
         written == size;
}

// Whether the engine saves faster into memory than into a file: each format of one picture
// (the GIF from the library's indexed GIF of it), both ways in turn.
void SaveWays(const std::string& dir, int repetitions, const std::string& name) {
  const std::string source = dir + name + ".png", out = dir + "out\\" + name;
  Gdiplus::Bitmap colour(Wide(source).c_str()), indexed(Wide(out + ".orvix.gif").c_str());
  if (colour.GetLastStatus() != Gdiplus::Ok || indexed.GetLastStatus() != Gdiplus::Ok) return;
  printf("\nThe engine's save of %s (%u x %u): GdipSaveImageToFile against GdipSaveImageToStream\n"
         "into memory and one write of the file; the GIF from the indexed GIF above. Medians\n"
         "(fastest-slowest) in milliseconds.\n\n",
         name.c_str(), colour.GetWidth(), colour.GetHeight());
  printf("| %-10s | %-4s | %-19s | %-19s |\n| %-10s | %-4s | %-19s | %-19s |\n", "format",
         "arch", "to the file", "through memory", "---", "---", "---", "---");
  const wchar_t* mimes[] = {L"image/gif", L"image/png", L"image/tiff", L"image/jpeg", L"image/bmp"};
  const char* extensions[] = {"gif", "png", "tif", "jpg", "bmp"};
  for (size_t m = 0; m < std::size(mimes); ++m) {
    CLSID clsid;
    if (!EncoderClsid(mimes[m], &clsid)) continue;
    Gdiplus::Image& picture = m == 0 ? static_cast<Gdiplus::Image&>(indexed) : colour;
    const std::wstring file = Wide(out + ".way." + extensions[m]);
    const std::wstring memoryFile = Wide(out + ".way-memory." + extensions[m]);
    Runs runs[2];
    const std::function<bool()> work[2] = {
        [&] { return picture.Save(file.c_str(), &clsid, nullptr) == Gdiplus::Ok; },
        [&] { return SaveThroughMemory(picture, clsid, memoryFile); }};
    for (int i = 0; i <= repetitions; ++i)
      for (int k = 0; k < 2; ++k) {
        Runs& r = runs[(k + i) % 2];
        r.Time(work[(k + i) % 2]);
        if (i == 0) r.ms.clear();
      }
    printf("| %-10ls | %-4s | %-19s | %-19s |\n", mimes[m], BenchArch, runs[0].Text().c_str(),
           runs[1].Text().c_str());
    fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: gif_table DIR REPETITIONS NAME...\n");
    return 2;
  }
  host::SetMessageSink([](const char* text, const char*, long, void*) {
    fprintf(stderr, "message: %s\n", text);
  }, nullptr);
  std::string dir = argv[1];
  if (dir.back() != '\\') dir += '\\';
  const int repetitions = std::max(1, atoi(argv[2]));
  CreateDirectoryA((dir + "out").c_str(), nullptr);

  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartupInput input;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return 1;
  const std::vector<std::string> names(argv + 3, argv + argc);
  const std::string largest = Table(dir, repetitions, names);
  if (!largest.empty()) SaveWays(dir, repetitions, largest);
  Gdiplus::GdiplusShutdown(token);
  return 0;
}
