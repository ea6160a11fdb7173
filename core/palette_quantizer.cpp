#include "core/palette_quantizer.h"

#include <algorithm>
#include <array>
#include <optional>

namespace orvix {

namespace {

constexpr uint32_t Transparent = 0x00000000;

// The key a pixel counts under: one for every fully transparent pixel, and the colour made
// opaque for every other.
uint32_t KeyOf(uint32_t argb) { return (argb >> 24) ? (argb | 0xFF000000u) : Transparent; }

// ---------------------------------------------------------------------------------------------
// At most 256 colours: the picture's own, each pixel its exact entry.

std::optional<std::vector<uint32_t>> ExactPalette(PixelRows<const uint32_t> argb,
                                                  PixelRows<uint8_t> indices) {
  // Open addressing over four times as many slots as there may be colours; 1 is no key.
  constexpr int SlotBits = 10;
  constexpr uint32_t Empty = 1;
  std::array<uint32_t, 1 << SlotBits> keys;
  std::array<uint8_t, 1 << SlotBits> entries;
  keys.fill(Empty);
  std::vector<uint32_t> palette;
  uint32_t lastKey = Empty;
  uint8_t lastEntry = 0;
  for (int y = 0; y < argb.height; ++y) {
    const uint32_t* in = argb.row(y);
    uint8_t* out = indices.row(y);
    for (int x = 0; x < argb.width; ++x) {
      uint32_t key = KeyOf(in[x]);
      if (key != lastKey) {
        uint32_t slot = (key * 2654435761u) >> (32 - SlotBits);
        while (keys[slot] != key && keys[slot] != Empty) slot = (slot + 1) & ((1 << SlotBits) - 1);
        if (keys[slot] == Empty) {
          if (palette.size() == 256) return std::nullopt;
          keys[slot] = key;
          entries[slot] = static_cast<uint8_t>(palette.size());
          palette.push_back(key);
        }
        lastKey = key;
        lastEntry = entries[slot];
      }
      out[x] = lastEntry;
    }
  }
  return palette;
}

// ---------------------------------------------------------------------------------------------
// More colours: Wu's variance-minimising cuts of the colour cube.

struct Rgb {
  int r, g, b;
};

int Distance(const Rgb& a, const Rgb& b) {
  int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

// The histogram counts colours by their top bits per channel: 64 levels keep gradients smooth
// and cost a few megabytes.
constexpr int LevelBits = 6;
constexpr int Side = (1 << LevelBits) + 1;  // index 0 is the zero plane of the running sums

// Count, sums of each channel and sum of squared channels of the pixels in a cell, or (after
// Accumulate) in the box from the origin up to the cell.
struct Moments {
  int64_t count = 0, r = 0, g = 0, b = 0;
  double squares = 0;
  Moments& operator+=(const Moments& o) {
    count += o.count, r += o.r, g += o.g, b += o.b, squares += o.squares;
    return *this;
  }
  Moments& operator-=(const Moments& o) {
    count -= o.count, r -= o.r, g -= o.g, b -= o.b, squares -= o.squares;
    return *this;
  }
  // The sum of squared distances from the mean of the pixels counted.
  double Spread() const {
    if (count == 0) return 0;
    return squares - (double(r) * r + double(g) * g + double(b) * b) / double(count);
  }
  // The part of the spread that a cut removes: larger for a better cut.
  double Gain() const {
    return count ? (double(r) * r + double(g) * g + double(b) * b) / double(count) : 0;
  }
  Rgb Mean() const {
    auto mean = [&](int64_t sum) { return static_cast<int>((sum + count / 2) / count); };
    return {mean(r), mean(g), mean(b)};
  }
};

int CellIndex(int r, int g, int b) { return (r * Side + g) * Side + b; }

// A box of the cube: lower bounds exclusive, upper bounds inclusive, in cell units.
struct Box {
  std::array<int, 3> lower{}, upper{};
};

class ColourCube {
 public:
  // The opaque pixels' histogram, and the list of the cells they fall in.
  explicit ColourCube(PixelRows<const uint32_t> argb) : moments_(Side * Side * Side) {
    constexpr int Shift = 8 - LevelBits;
    for (int y = 0; y < argb.height; ++y) {
      const uint32_t* in = argb.row(y);
      for (int x = 0; x < argb.width; ++x) {
        uint32_t p = in[x];
        if (!(p >> 24)) continue;
        int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        Moments& m = moments_[CellIndex((r >> Shift) + 1, (g >> Shift) + 1, (b >> Shift) + 1)];
        ++m.count, m.r += r, m.g += g, m.b += b;
        m.squares += double(r * r + g * g + b * b);
      }
    }
    for (const Moments& m : moments_)
      if (m.count) cells_.push_back(m);
    Accumulate();
  }

  // The nonempty cells, each with its pixels' moments.
  const std::vector<Moments>& cells() const { return cells_; }

  // Up to `wanted` boxes whose pixels' spread, summed, is small.
  std::vector<Box> Cut(int wanted) const {
    std::vector<Box> boxes(1);
    boxes[0].upper = {Side - 1, Side - 1, Side - 1};
    std::vector<double> spread{Of(boxes[0]).Spread()};
    while (static_cast<int>(boxes.size()) < wanted) {
      auto widest = std::max_element(spread.begin(), spread.end());
      if (*widest <= 0) break;  // every box holds one colour of the histogram
      size_t k = static_cast<size_t>(widest - spread.begin());
      Box other;
      if (!Split(boxes[k], other)) {
        spread[k] = 0;
        continue;
      }
      boxes.push_back(other);
      spread[k] = Splittable(boxes[k]) ? Of(boxes[k]).Spread() : 0;
      spread.push_back(Splittable(other) ? Of(other).Spread() : 0);
    }
    return boxes;
  }

  Moments Of(const Box& box) const {
    const auto& [r0, g0, b0] = box.lower;
    const auto& [r1, g1, b1] = box.upper;
    Moments m = At(r1, g1, b1);
    m -= At(r1, g1, b0), m -= At(r1, g0, b1), m += At(r1, g0, b0);
    m -= At(r0, g1, b1), m += At(r0, g1, b0), m += At(r0, g0, b1), m -= At(r0, g0, b0);
    return m;
  }

 private:
  const Moments& At(int r, int g, int b) const { return moments_[CellIndex(r, g, b)]; }

  // Running sums along each axis in turn: each cell then holds the box from the origin to it.
  void Accumulate() {
    const int step[3] = {Side * Side, Side, 1};
    for (int axis = 0; axis < 3; ++axis)
      for (int i = 0; i < Side * Side * Side; ++i)
        if ((i / step[axis]) % Side > 0) moments_[i] += moments_[i - step[axis]];
  }

  static bool Splittable(const Box& box) {
    for (int axis = 0; axis < 3; ++axis)
      if (box.upper[axis] - box.lower[axis] > 1) return true;
    return false;
  }

  // Cuts the box in two across the axis and place that leave the least spread; `box` keeps the
  // lower part and `other` gets the upper.
  bool Split(Box& box, Box& other) const {
    const Moments whole = Of(box);
    double best = 0;
    int bestAxis = -1, bestCut = 0;
    for (int axis = 0; axis < 3; ++axis) {
      for (int cut = box.lower[axis] + 1; cut < box.upper[axis]; ++cut) {
        Box lower = box;
        lower.upper[axis] = cut;
        Moments below = Of(lower);
        if (below.count == 0) continue;
        Moments above = whole;
        above -= below;
        if (above.count == 0) continue;
        double gain = below.Gain() + above.Gain();
        if (gain > best) best = gain, bestAxis = axis, bestCut = cut;
      }
    }
    if (bestAxis < 0) return false;
    other = box;
    box.upper[bestAxis] = bestCut;
    other.lower[bestAxis] = bestCut;
    return true;
  }

  std::vector<Moments> moments_;
  std::vector<Moments> cells_;
};

// ---------------------------------------------------------------------------------------------
// The nearest palette entry of any colour, searched among the few entries that can be nearest
// for colours of its neighbourhood (worked out once per neighbourhood, when first asked).

class NearestEntry {
 public:
  explicit NearestEntry(const std::vector<Rgb>& palette)
      : palette_(palette), first_(Regions * Regions * Regions, -1), count_(first_.size()) {}

  int operator()(const Rgb& c) {
    int region = ((c.r >> RegionShift) * Regions + (c.g >> RegionShift)) * Regions +
                 (c.b >> RegionShift);
    if (first_[region] < 0) Gather(region);
    int best = 0, bestDistance = 1 << 30;
    for (int k = first_[region], end = k + count_[region]; k < end; ++k) {
      int d = Distance(c, palette_[candidates_[k]]);
      if (d < bestDistance) bestDistance = d, best = candidates_[k];
    }
    return best;
  }

 private:
  static constexpr int RegionShift = 3, Regions = 256 >> RegionShift, Width = 1 << RegionShift;

  // An entry can be nearest for some colour of the region only when its nearest point of the
  // region is no farther than the farthest point of the region is from some other entry.
  void Gather(int region) {
    int lo[3] = {(region / (Regions * Regions)) * Width, (region / Regions % Regions) * Width,
                 (region % Regions) * Width};
    std::vector<int> nearest(palette_.size()), farthest(palette_.size());
    int bound = 1 << 30;
    for (size_t i = 0; i < palette_.size(); ++i) {
      const int v[3] = {palette_[i].r, palette_[i].g, palette_[i].b};
      int near = 0, far = 0;
      for (int a = 0; a < 3; ++a) {
        int hi = lo[a] + Width - 1;
        int dn = v[a] < lo[a] ? lo[a] - v[a] : v[a] > hi ? v[a] - hi : 0;
        int df = std::max(v[a] - lo[a], hi - v[a]);
        near += dn * dn, far += df * df;
      }
      nearest[i] = near, farthest[i] = far;
      bound = std::min(bound, far);
    }
    first_[region] = static_cast<int>(candidates_.size());
    for (size_t i = 0; i < palette_.size(); ++i)
      if (nearest[i] <= bound) candidates_.push_back(static_cast<uint8_t>(i));
    count_[region] = static_cast<int>(candidates_.size()) - first_[region];
  }

  const std::vector<Rgb>& palette_;
  std::vector<int> first_, count_;
  std::vector<uint8_t> candidates_;
};

// Moves each colour to the mean of the histogram cells nearest to it (Lloyd's rounds over the
// cells, weighted by their pixels: cheap, however large the picture).
void Refine(std::vector<Rgb>& palette, const std::vector<Moments>& cells, int rounds) {
  for (int round = 0; round < rounds; ++round) {
    NearestEntry nearest(palette);
    std::vector<Moments> sums(palette.size());
    for (const Moments& cell : cells) sums[nearest(cell.Mean())] += cell;
    for (size_t i = 0; i < palette.size(); ++i)
      if (sums[i].count) palette[i] = sums[i].Mean();
  }
}

std::vector<uint32_t> ChosenPalette(PixelRows<const uint32_t> argb, PixelRows<uint8_t> indices) {
  bool transparent = false;
  for (int y = 0; y < argb.height && !transparent; ++y)
    transparent = std::any_of(argb.row(y), argb.row(y) + argb.width,
                              [](uint32_t p) { return !(p >> 24); });
  ColourCube cube(argb);
  std::vector<Rgb> colours;
  for (const Box& box : cube.Cut(transparent ? 255 : 256)) colours.push_back(cube.Of(box).Mean());
  Refine(colours, cube.cells(), 3);

  NearestEntry nearest(colours);
  const int entryOfTransparent = static_cast<int>(colours.size());
  for (int y = 0; y < argb.height; ++y) {
    const uint32_t* in = argb.row(y);
    uint8_t* out = indices.row(y);
    for (int x = 0; x < argb.width; ++x) {
      uint32_t p = in[x];
      out[x] = static_cast<uint8_t>(
          (p >> 24) ? nearest({int(p >> 16) & 0xFF, int(p >> 8) & 0xFF, int(p) & 0xFF})
                    : entryOfTransparent);
    }
  }

  std::vector<uint32_t> palette;
  for (const Rgb& c : colours)
    palette.push_back(0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b));
  if (transparent) palette.push_back(Transparent);
  return palette;
}

}  // namespace

std::vector<uint32_t> QuantizeToPalette(PixelRows<const uint32_t> argb,
                                        PixelRows<uint8_t> indices) try {
  if (auto exact = ExactPalette(argb, indices)) return *exact;
  return ChosenPalette(argb, indices);
} catch (...) {
  return {};  // no memory for the histogram: no palette, so no copy
}

}  // namespace orvix
