#include "convert_fixture.h"

#include <algorithm>
#include <cstring>

namespace convert_testing {

namespace {

int startups = 0, shutdowns = 0;
decltype(orvix::engine::table.GdiplusStartup) realStartup;
decltype(orvix::engine::table.GdiplusShutdown) realShutdown;

Gdiplus::Status WINAPI CountedStartup(ULONG_PTR* token, const Gdiplus::GdiplusStartupInput* in,
                                      Gdiplus::GdiplusStartupOutput* out) {
  Gdiplus::Status status = realStartup(token, in, out);
  if (status == Gdiplus::Ok) ++startups;
  return status;
}

void WINAPI CountedShutdown(ULONG_PTR token) {
  ++shutdowns;
  realShutdown(token);
}

}  // namespace

void ConvertTest::SetUp() {
  testing_support::Messages().clear();
  o_ = host::New<ORVIX>();
  ASSERT_NE(o_, nullptr);
  ASSERT_EQ(o_->ENGINELOADED, 1);
  startups = shutdowns = 0;
  CountScopes();
}

void ConvertTest::CountScopes() {
  if (orvix::engine::table.GdiplusStartup == CountedStartup) return;
  realStartup = orvix::engine::table.GdiplusStartup;
  realShutdown = orvix::engine::table.GdiplusShutdown;
  orvix::engine::table.GdiplusStartup = CountedStartup;
  orvix::engine::table.GdiplusShutdown = CountedShutdown;
}

int ConvertTest::scopesOpened() const { return startups; }

void ConvertTest::TearDown() {
  EXPECT_EQ(startups, shutdowns) << "an engine scope was left open";
  EXPECT_EQ(stagedFiles(), std::vector<std::string>{}) << "staged copies left behind";
  if (orvix::engine::table.GdiplusStartup == CountedStartup) {
    orvix::engine::table.GdiplusStartup = realStartup;
    orvix::engine::table.GdiplusShutdown = realShutdown;
  }
  host::Dispose(o_);
}

std::vector<std::string> ConvertTest::scratchFiles() const {
  std::vector<std::string> names;
  for (const std::string& n : testing_support::ListFiles(scratch_.path(), "*"))
    if (n != "." && n != "..") names.push_back(n);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> ConvertTest::stagedFiles() const {
  return testing_support::ListFiles(temp_.path(), "_hv*.tmp");
}

const char* Name(Format f) {
  switch (f) {
    case Format::Bmp: return "BMP";
    case Format::Jpeg: return "JPEG";
    case Format::Png: return "PNG";
    case Format::Tiff: return "TIFF";
    case Format::Gif: return "GIF";
  }
  return "?";
}

bool HasSignature(const std::string& bytes, Format f) {
  auto starts = [&](std::string_view s) { return bytes.compare(0, s.size(), s) == 0; };
  switch (f) {
    case Format::Bmp: return starts("BM");
    case Format::Jpeg: return starts("\xFF\xD8\xFF");
    case Format::Png: return starts("\x89PNG\r\n\x1A\n");
    case Format::Tiff: return starts(std::string_view("II*\0", 4)) ||
                              starts(std::string_view("MM\0*", 4));
    case Format::Gif: return starts("GIF87a") || starts("GIF89a");
  }
  return false;
}

Pixels Pattern(int width, int height) {
  Pixels p;
  p.width = width;
  p.height = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p.argb.push_back(0xFF000000u | (x * 5 + y) << 16 | (y * 7) << 8 | ((x * y) & 0xFF));
  return p;
}

Pixels Scaled(const Pixels& p, int n) {
  Pixels s;
  s.width = p.width * n;
  s.height = p.height * n;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) s.argb.push_back(p.at(x / n, y / n));
  return s;
}

Pixels Row(const std::vector<uint32_t>& argb) {
  Pixels p;
  p.width = static_cast<int>(argb.size());
  p.height = 1;
  p.argb = argb;
  return p;
}

std::string LetterFIndexedBmp(int bits) {
  Pixels f = testing_support::LetterF();
  const int stride = (f.width * bits + 31) / 32 * 4;
  const int offset = 14 + 40 + 2 * 4;
  std::string b(offset + stride * f.height, '\0');
  auto put = [&](int at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<char>(value >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, static_cast<uint32_t>(b.size()), 4);  // file size
  put(10, offset, 4);                           // offset of the pixels
  put(14, 40, 4);                               // info header size
  put(18, f.width, 4);
  put(22, f.height, 4);                         // bottom-up rows
  put(26, 1, 2);                                // planes
  put(28, bits, 2);                             // bits per pixel
  put(46, 2, 4);                                // colours used
  put(54, 0x000000FF, 4);                       // entry 0: blue (B, G, R, 0)
  put(58, 0x00FF0000, 4);                       // entry 1: red
  // Pixels from the leftmost, in the high bits of their byte first.
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x)
      if (f.at(x, y) == 0xFFFF0000) {
        const int bit = x * bits;
        b[offset + (f.height - 1 - y) * stride + bit / 8] |=
            static_cast<char>(1 << (8 - bits - bit % 8));
      }
  return b;
}

int ChannelDistance(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift = 0; shift < 32; shift += 8)
    most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                   static_cast<int>((b >> shift) & 0xFF)));
  return most;
}

ControlWindow::ControlWindow() : window_(host::OpenWindow("Conversion", 40, 40, 200, 150)) {}

ControlWindow::~ControlWindow() { host::CloseWindow(window_); }

}  // namespace convert_testing
