// Reductions: each reduced pixel is the mean of the source area it covers, so that detail finer
// than the new pixels averages out instead of turning into bands; compared with ImageMagick's
// -resize of the same picture.
#include <windows.h>

#include <cmath>
#include <functional>

#include "base/handles.h"
#include "capi/orvix_c.h"
#include "convert_fixture.h"

using namespace convert_testing;
using testing_support::UnixPath;

namespace {

using Reduction = ConvertTest;

// ImageMagick's reduction of a PNG to exactly width x height. Wine starts a Unix program given
// by its Unix path but hands back no process to wait for, so the result is written under
// another name and renamed when complete, and its arrival is awaited.
Pixels MagickResized(const std::string& source, int width, int height) {
  const std::string target = source + ".magick.png";
  const std::string from = UnixPath(source), to = UnixPath(target);
  if (from.empty() || to.empty()) return {};
  std::string command = "/bin/sh -c \"/usr/bin/convert '" + from + "' -resize " +
                        std::to_string(width) + "x" + std::to_string(height) + "! '" + to +
                        ".part' && mv '" + to + ".part' '" + to + "'\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi))
    return {};
  // Nothing waits on the process: its result arrives as a file.
  orvix::UniqueKernelHandle thread(pi.hThread), process(pi.hProcess);
  for (int wait = 0; wait < 3000 && !FileExists(target); ++wait) Sleep(20);
  Pixels reduced = Decode(target);
  DeleteFileA(target.c_str());
  return reduced;
}

using Picture = std::function<uint32_t(int x, int y)>;

Pixels Made(int width, int height, const Picture& pixel) {
  Pixels p{width, height, std::vector<uint32_t>(size_t(width) * height)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.argb[size_t(y) * width + x] = pixel(x, y);
  return p;
}

uint32_t Gray(double v) {
  auto g = static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 255.0)));
  return 0xFF000000u | g << 16 | g << 8 | g;
}

// Peak signal to noise ratio of the colour channels, in dB.
double Psnr(const Pixels& a, const Pixels& b) {
  double sum = 0;
  for (size_t i = 0; i < a.argb.size(); ++i)
    for (int shift = 0; shift < 24; shift += 8) {
      double d = double(a.argb[i] >> shift & 0xFF) - double(b.argb[i] >> shift & 0xFF);
      sum += d * d;
    }
  double mse = sum / (3.0 * a.argb.size());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The largest standard deviation of one colour channel over the picture.
double Spread(const Pixels& p) {
  double largest = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    double sum = 0, squares = 0;
    for (uint32_t v : p.argb) {
      double c = v >> shift & 0xFF;
      sum += c, squares += c * c;
    }
    double n = double(p.argb.size()), mean = sum / n;
    largest = std::max(largest, std::sqrt(std::max(0.0, squares / n - mean * mean)));
  }
  return largest;
}

TEST_F(Reduction, MatchesAveragingReferenceAndFinePatternsComeOutFlat) {
  const int W = 1200, H = 800;
  const struct {
    const char* label;
    Picture pixel;
    bool flat;  // a pattern finer than any reduced pixel: it comes out one gray
    double psnr = 30;  // dB at least
  } pictures[] = {
      {"one-pixel columns", [](int x, int) { return Gray(x % 2 ? 255 : 0); }, true},
      {"checkerboard", [](int x, int y) { return Gray((x + y) % 2 ? 255 : 0); }, true},
      // Strokes of one pixel at 2x and 3.7x keep less contrast in a mean than in ImageMagick's
      // sharper filter: its own box filter reaches 22.5 dB against it at 2x; here 20.9 and 28.7
      // (sampling without averaging: 10.4 and 12.3).
      {"fine text",  // strokes one pixel wide in glyph-sized cells
       [](int x, int y) {
         int cx = x % 9, cy = y % 13;
         bool ink = (cx == 1 && cy > 1 && cy < 11) || (cy == 2 && cx > 1 && cx < 7) ||
                    (cy == 6 && cx > 1 && cx < 6) || (cx + cy == 14 && cy > 6);
         return Gray(ink ? 20 : 240);
       },
       false, 20},
      {"plasma photo",
       [](int x, int y) {
         auto wave = [&](double fx, double fy, double phase) {
           return std::sin(x * fx + y * fy + phase) + std::sin(std::hypot(x - 400.0, y - 300.0) *
                                                               fx * 0.7 + phase);
         };
         auto c = [&](double v) { return static_cast<uint32_t>(std::lround(127.5 + 60 * v)); };
         return 0xFF000000u | c(wave(0.013, 0.021, 0)) << 16 | c(wave(0.031, -0.017, 1)) << 8 |
                c(wave(-0.007, 0.043, 2));
       },
       false},
      {"gradient",
       [](int x, int y) {
         return 0xFF000000u | uint32_t(x * 255 / (W - 1)) << 16 | uint32_t(y * 255 / (H - 1)) << 8 |
                uint32_t(255 - x * 255 / (W - 1));
       },
       false},
  };
  const struct {
    const char* label;
    int width, height;
  } reductions[] = {{"2x", 600, 400}, {"3.7x", 324, 216}, {"10x", 120, 80}, {"100x", 12, 8}};
  for (const auto& picture : pictures) {
    const std::string source = scratch_ / "source.png";
    ASSERT_TRUE(Encode(Made(W, H, picture.pixel), source));
    for (const auto& reduction : reductions) {
      SCOPED_TRACE(std::string(picture.label) + ", " + reduction.label);
      const std::string target = scratch_ / "reduced.png";
      ASSERT_EQ(orvix_convert_ex(o_, source.c_str(), target.c_str(), 0, reduction.width,
                                 reduction.height, ORVIX_EXACT_SIZE, nullptr),
                1);
      Pixels ours = Decode(target);
      Pixels theirs = MagickResized(source, reduction.width, reduction.height);
      ASSERT_EQ(ours.width, reduction.width);
      ASSERT_EQ(ours.height, reduction.height);
      ASSERT_EQ(theirs.width, reduction.width) << "ImageMagick gave no picture";
      ASSERT_EQ(theirs.height, reduction.height);
      EXPECT_GE(Psnr(ours, theirs), picture.psnr);
      if (picture.flat) {
        EXPECT_LT(Spread(ours), 2.0);
      }
    }
  }
}

// Rows reduced to one pixel: the mean of them all, colours weighted by how opaque they are.
TEST_F(Reduction, RowsIntoOnePixelAreTheirMean) {
  std::vector<uint32_t> redToBlue;
  for (int x = 0; x < 5000; ++x) {
    uint32_t red = static_cast<uint32_t>(std::lround(255.0 * (4999 - x) / 4999));
    redToBlue.push_back(0xFF000000u | red << 16 | (255 - red));
  }
  const struct {
    const char* label;
    std::vector<uint32_t> row;
    uint32_t mean;
  } cases[] = {
      {"5000 from red to blue", redToBlue, 0xFF7F007F},
      // A transparent pixel's colour counts for nothing.
      {"red beside transparent white", {0xFFFF0000, 0x00FFFFFF}, 0x80FF0000},
      {"three of alpha 255, 0, 0", {0xFF00FF00, 0x000000FF, 0x000000FF}, 0x5500FF00},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(Encode(Row(c.row), scratch_ / "row.png"));
    ASSERT_EQ(orvix_convert_ex(o_, (scratch_ / "row.png").c_str(), (scratch_ / "one.png").c_str(),
                               0, 1, 1, ORVIX_EXACT_SIZE, nullptr),
              1);
    Pixels one = Decode(scratch_ / "one.png");
    ASSERT_EQ(one.width, 1);
    ASSERT_EQ(one.height, 1);
    EXPECT_LE(ChannelDistance(one.at(0, 0), c.mean), 1)
        << std::hex << one.at(0, 0) << " for " << c.mean;
  }
}

// The side that shrinks is averaged before the engine stretches the one that grows.
TEST_F(Reduction, NarrowerAndTallerAveragesAcross) {
  ASSERT_TRUE(Encode(Made(400, 2, [](int x, int) { return Gray(x % 2 ? 255 : 0); }),
                     scratch_ / "columns.png"));
  ASSERT_EQ(orvix_convert_ex(o_, (scratch_ / "columns.png").c_str(),
                             (scratch_ / "tall.png").c_str(), 0, 4, 50, ORVIX_EXACT_SIZE, nullptr),
            1);
  Pixels tall = Decode(scratch_ / "tall.png");
  ASSERT_EQ(tall.width, 4);
  ASSERT_EQ(tall.height, 50);
  for (uint32_t pixel : tall.argb)
    ASSERT_LE(ChannelDistance(pixel, 0xFF808080), 2) << std::hex << pixel;
}

}  // namespace
