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
#include <string>
#include <unordered_set>
#include <vector>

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
  printf("| %-11s | %-11s | %-7s | %-8s | %-5s | %-3s | %-19s | %-13s | %-19s | %-16s | %-3s |\n",
         c[0].c_str(), c[1].c_str(), c[2].c_str(), c[3].c_str(), c[4].c_str(), c[5].c_str(),
         c[6].c_str(), c[7].c_str(), c[8].c_str(), c[9].c_str(), c[10].c_str());
  fflush(stdout);
}

void Table(const std::string& dir, int repetitions, const std::vector<std::string>& names) {
  ORVIX o;
  o.CONSTRUCT();
  Print({"picture", "size", "colours", "Orvix dB", "IM dB", "met", "Orvix GIF ms", "palette ms",
         "engine GIF ms", "Orvix PNG ms", "met"});
  Print({"---", "---", "---", "---", "---", "---", "---", "---", "---", "---", "---"});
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
    const bool large = original.width * static_cast<long long>(original.height) >= 4000000;
    const bool speed = runs[0].Median() <= runs[3].Median();
    Print({name, std::to_string(original.width) + " x " + std::to_string(original.height),
           std::to_string(colours), Decibels(ours), Decibels(theirs), quality ? "yes" : "NO",
           runs[0].Text(), runs[1].Text(), runs[2].Text(), runs[3].Text(),
           large ? (speed ? "yes" : "NO") : "-"});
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
  Table(dir, repetitions, std::vector<std::string>(argv + 3, argv + argc));
  Gdiplus::GdiplusShutdown(token);
  return 0;
}
