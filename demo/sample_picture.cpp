#include "sample_picture.h"

#include <windows.h>

#include <fstream>

#include "base/handles.h"

namespace demo {

bool WriteSamplePicture(const std::string& file) {
  BITMAPINFO info{};
  BITMAPINFOHEADER& h = info.bmiHeader;
  h.biSize = sizeof h;
  h.biWidth = SampleWidth;
  h.biHeight = SampleHeight;  // bottom-up rows, as BMP files keep them
  h.biPlanes = 1;
  h.biBitCount = 24;
  void* bits = nullptr;
  orvix::UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
  orvix::UniqueBitmap bitmap(CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!dc || !bitmap) return false;
  {
    orvix::SelectGuard select(dc.get(), bitmap.get());
    // Sky from deep blue to light blue, green hills, a yellow sun at the top left, a red roof
    // at the right and the name: nothing symmetric, so a turn or a flip shows at once.
    for (int y = 0; y < SampleHeight; ++y) {
      orvix::Unique<HBRUSH, orvix::close::Gdi> band(
          CreateSolidBrush(RGB(40 + y, 80 + y, 200 + y / 2)));
      RECT r{0, y, SampleWidth, y + 1};
      FillRect(dc.get(), &r, band.get());
    }
    auto shape = [&](COLORREF colour, auto draw) {
      orvix::Unique<HBRUSH, orvix::close::Gdi> brush(CreateSolidBrush(colour));
      orvix::Unique<HPEN, orvix::close::Gdi> pen(CreatePen(PS_SOLID, 1, colour));
      orvix::SelectGuard b(dc.get(), brush.get()), p(dc.get(), pen.get());
      draw();
    };
    shape(RGB(250, 210, 40), [&] { Ellipse(dc.get(), 10, 8, 42, 40); });
    shape(RGB(40, 150, 60), [&] { Ellipse(dc.get(), -40, 62, 90, 140); });
    shape(RGB(30, 120, 50), [&] { Ellipse(dc.get(), 50, 70, 190, 150); });
    shape(RGB(230, 230, 225), [&] { Rectangle(dc.get(), 92, 52, 124, 78); });
    shape(RGB(200, 30, 30), [&] {
      POINT roof[] = {{88, 53}, {108, 34}, {128, 53}};
      Polygon(dc.get(), roof, 3);
    });
    SetBkMode(dc.get(), TRANSPARENT);
    SetTextColor(dc.get(), RGB(255, 255, 255));
    TextOutA(dc.get(), 56, 12, "Orvix", 5);
    GdiFlush();
  }
  const int stride = (SampleWidth * 3 + 3) / 4 * 4;
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;  // "BM"
  fh.bfOffBits = sizeof fh + sizeof h;
  fh.bfSize = fh.bfOffBits + stride * SampleHeight;
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&fh), sizeof fh);
  out.write(reinterpret_cast<const char*>(&h), sizeof h);
  out.write(static_cast<const char*>(bits), stride * SampleHeight);
  return out.good();
}

}  // namespace demo
