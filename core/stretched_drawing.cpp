#include "core/stretched_drawing.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace orvix {

using engine::Succeeded;
using engine::table;

bool DrawStretched(Gdiplus::GpGraphics* graphics, Gdiplus::GpImage* picture, INT x, INT y,
                   INT width, INT height) {
  UINT pictureWidth = 0, pictureHeight = 0;
  if (!Succeeded(table.GdipGetImageWidth(picture, &pictureWidth)) ||
      !Succeeded(table.GdipGetImageHeight(picture, &pictureHeight)))
    return false;
  // An engine without the wrap mode entry draws as it always has.
  engine::Attributes attributes;
  if (table.GdipSetImageAttributesWrapMode &&
      (!Succeeded(table.GdipCreateImageAttributes(attributes.put())) ||
       !Succeeded(table.GdipSetImageAttributesWrapMode(
           attributes.get(), Gdiplus::WrapModeTileFlipXY, 0, FALSE))))
    return false;
  return Succeeded(table.GdipDrawImageRectRectI(
      graphics, picture, x, y, width, height, 0, 0, static_cast<INT>(pictureWidth),
      static_cast<INT>(pictureHeight), Gdiplus::UnitPixel, attributes.get(), nullptr, nullptr));
}

namespace {

// What the source columns (or rows) of one block give the reduced ones, each of them: a share
// to `to`, another to the next. A side of n pixels reduced to m is first taken in aligned
// blocks of 2^k pixels, the largest that a reduced pixel holds whole (2^k <= n / m), and the
// blocks are then averaged over the area each reduced pixel covers. The blocks are what make a
// pattern finer than the reduced pixels even: a box of n / m alone, say 3.7 columns of a
// pattern of one-pixel stripes, holds 1.85 +- 0.35 stripes of each, which shows as bands.
struct Share {
  UINT to;
  float first, second;
};

class Side {
 public:
  Side(UINT source, UINT reduced) {
    while (uint64_t{reduced} << (shift_ + 1) <= source) ++shift_;
    const UINT block = 1u << shift_;
    shares_.resize((source + block - 1) >> shift_);
    // The source spans n x m units: a source pixel m of them and a reduced pixel n.
    for (UINT b = 0; b < shares_.size(); ++b) {
      const UINT pixels = std::min(block, source - b * block);
      const uint64_t begin = uint64_t{b} * block * reduced;
      const uint64_t end = begin + uint64_t{pixels} * reduced;
      const UINT to = static_cast<UINT>(begin / source);
      const uint64_t first = std::min(end, uint64_t{to + 1} * source) - begin;
      const float unit = float(source) * float(pixels);
      shares_[b] = {to, float(first) / unit, float(end - begin - first) / unit};
    }
  }
  const Share& of(UINT pixel) const { return shares_[pixel >> shift_]; }

 private:
  unsigned shift_ = 0;
  std::vector<Share> shares_;
};

}  // namespace

engine::Bitmap Reduced(Gdiplus::GpBitmap* picture, UINT width, UINT height) {
  if (!table.GdipBitmapUnlockBits) return {};
  UINT sourceWidth = 0, sourceHeight = 0;
  ORVIX_ENGINE_CALL(table.GdipGetImageWidth(picture, &sourceWidth), {});
  ORVIX_ENGINE_CALL(table.GdipGetImageHeight(picture, &sourceHeight), {});
  if (width == 0 || height == 0 || width > sourceWidth || height > sourceHeight) return {};
  engine::Bitmap reduced;
  ORVIX_ENGINE_CALL(table.GdipCreateBitmapFromScan0(static_cast<INT>(width),
                                                    static_cast<INT>(height), 0,
                                                    PixelFormat32bppARGB, nullptr, reduced.put()),
                    {});
  engine::BitsLock from(picture, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, sourceWidth,
                        sourceHeight);
  engine::BitsLock to(reduced.get(), Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, width,
                      height);
  if (!from || !to) return {};

  const Side columns(sourceWidth, width), rows(sourceHeight, height);
  // Blue, green and red times alpha, and alpha, of one source row reduced across, and the sums
  // of the reduced row being filled and of the one after it (a source row may straddle both).
  std::vector<float> across(size_t{width} * 4), filling(across.size()), next(across.size());
  auto write = [&](UINT y, const std::vector<float>& sums) {
    auto* out = reinterpret_cast<uint32_t*>(to.first<BYTE>() + ptrdiff_t{to.stride()} * y);
    for (UINT x = 0; x < width; ++x) {
      const float* p = &sums[size_t{x} * 4];
      const float alpha = p[3];
      uint32_t pixel = 0;
      if (alpha > 0.5f / 255) {
        auto channel = [&](float premultiplied) {
          return std::min<uint32_t>(255, static_cast<uint32_t>(premultiplied / alpha + 0.5f));
        };
        pixel = std::min<uint32_t>(255, static_cast<uint32_t>(alpha * 255 + 0.5f)) << 24 |
                channel(p[2]) << 16 | channel(p[1]) << 8 | channel(p[0]);
      }
      out[x] = pixel;
    }
  };
  UINT y = 0;
  for (UINT sy = 0; sy < sourceHeight; ++sy) {
    const Share& row = rows.of(sy);
    if (row.to != y) {  // the reduced row y has had all its shares
      write(y, filling);
      filling.swap(next);
      std::fill(next.begin(), next.end(), 0.0f);
      y = row.to;
    }
    std::fill(across.begin(), across.end(), 0.0f);
    const auto* in = reinterpret_cast<const uint32_t*>(from.first<const BYTE>() +
                                                       ptrdiff_t{from.stride()} * sy);
    for (UINT sx = 0; sx < sourceWidth; ++sx) {
      const uint32_t pixel = in[sx];
      const float alpha = float(pixel >> 24) / 255;
      const float values[4] = {float(pixel & 0xFF) * alpha, float(pixel >> 8 & 0xFF) * alpha,
                               float(pixel >> 16 & 0xFF) * alpha, alpha};
      const Share& column = columns.of(sx);
      float* first = &across[size_t{column.to} * 4];
      for (int c = 0; c < 4; ++c) first[c] += values[c] * column.first;
      if (column.second > 0)
        for (int c = 0; c < 4; ++c) first[4 + c] += values[c] * column.second;
    }
    for (size_t i = 0; i < across.size(); ++i) {
      filling[i] += across[i] * row.first;
      next[i] += across[i] * row.second;
    }
  }
  write(y, filling);
  return reduced;
}

}  // namespace orvix
