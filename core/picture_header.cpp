#include "core/picture_header.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "core/exif_orientation.h"

namespace orvix {

namespace {

using u64 = std::uint64_t;

u64 Le(const unsigned char* p, int n) {
  u64 v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

u64 Be(const unsigned char* p, int n) {
  u64 v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

// The engine's dots per inch from pixels per metre, in its own arithmetic (a double, then
// kept as a float).
float PerInch(u64 perMetre) { return static_cast<float>(static_cast<double>(perMetre) * 0.0254); }

// Only the header of 40 bytes and uncompressed rows: other headers carry masks that decide
// between the engine's formats with and without alpha. The structure check has measured the
// rows against the file.
std::optional<PictureFacts> BmpFacts(PictureBytes& bytes, std::string& kind) {
  unsigned char h[54];
  if (!bytes.Read(0, h, sizeof h) || Le(h + 14, 4) != 40 || Le(h + 30, 4) != 0)
    return std::nullopt;
  auto width = static_cast<std::int32_t>(Le(h + 18, 4));
  auto height = static_cast<std::int32_t>(Le(h + 22, 4));
  auto perMetreX = static_cast<std::int32_t>(Le(h + 38, 4));
  auto perMetreY = static_cast<std::int32_t>(Le(h + 42, 4));
  static constexpr struct {
    u64 bits;
    const char* name;
  } formats[] = {{1, "1bppIndexed"}, {4, "4bppIndexed"}, {8, "8bppIndexed"},
                 {24, "24bppRGB"},   {32, "32bppRGB"}};
  const char* name = nullptr;
  for (const auto& f : formats)
    if (f.bits == Le(h + 28, 2)) name = f.name;
  if (!name || width <= 0 || height == 0 || height == INT32_MIN || perMetreX < 0 || perMetreY < 0)
    return std::nullopt;
  PictureFacts facts;
  facts.format = "BMP";
  facts.width = static_cast<UINT>(width);
  facts.height = static_cast<UINT>(height < 0 ? -height : height);
  facts.pixelFormat = name;
  facts.resolutionX = perMetreX ? PerInch(perMetreX) : 96;
  facts.resolutionY = perMetreY ? PerInch(perMetreY) : 96;
  kind = "BMP " + std::to_string(Le(h + 28, 2)) + (perMetreX || perMetreY ? " m" : "");
  return facts;
}

// The engine's pixel format for a PNG's colour type and depth, where known: all 16-bit kinds,
// gray of 2 to 8 bits, gray with alpha and colour with alpha come as 32bppARGB.
const char* PngPixelFormat(u64 colour, u64 depth) {
  if (depth == 16) return "32bppARGB";
  switch (colour) {
    case 0: return depth == 1 ? "1bppIndexed" : "32bppARGB";
    case 2: return "24bppRGB";
    case 3: return depth == 8 ? "8bppIndexed" : depth == 4 ? "4bppIndexed" : depth == 2 ? "32bppARGB" : nullptr;
    case 4: case 6: return "32bppARGB";
    default: return nullptr;
  }
}

// The chunks from the header to the end, each inside the file: a transparency chunk (which
// may turn the engine's format to one with alpha), animation or EXIF chunks, a resolution
// not in metres or after the data, or no end leave the answer to the engine.
std::optional<PictureFacts> PngFacts(PictureBytes& bytes, std::string& kind) {
  unsigned char h[29];
  if (!bytes.Read(0, h, sizeof h)) return std::nullopt;
  const char* name = PngPixelFormat(h[25], h[24]);
  if (!name) return std::nullopt;
  PictureFacts facts;
  facts.format = "PNG";
  facts.width = static_cast<UINT>(Be(h + 16, 4));
  facts.height = static_cast<UINT>(Be(h + 20, 4));
  facts.pixelFormat = name;
  facts.resolutionX = facts.resolutionY = 96;
  kind = "PNG " + std::to_string(h[25]) + "/" + std::to_string(h[24]) + " " + std::to_string(h[28]);
  bool data = false;
  for (u64 at = 8, size = bytes.size();;) {
    unsigned char chunk[8];
    if (!bytes.Read(at, chunk, sizeof chunk)) return std::nullopt;
    u64 length = Be(chunk, 4);
    if (length > size - at - 8 || size - at - 8 - length < 4) return std::nullopt;
    const auto is = [&](const char* name) { return std::memcmp(chunk + 4, name, 4) == 0; };
    if (is("IEND")) return data ? std::optional(facts) : std::nullopt;
    if (is("tRNS") || is("acTL") || is("eXIf")) return std::nullopt;
    if (is("IDAT")) data = true;
    if (is("pHYs")) {
      unsigned char p[9];
      if (data || length != 9 || !bytes.Read(at + 8, p, sizeof p) || p[8] != 1)
        return std::nullopt;
      facts.resolutionX = PerInch(Be(p, 4));
      facts.resolutionY = PerInch(Be(p + 4, 4));
      kind += " m";
    }
    at += 12 + length;
  }
}

// The blocks to the trailer, counting the images: the engine reports the screen's size, a
// still picture at 8bppIndexed and an animation at 32bppARGB. A first image other than the
// whole screen, no global colour table, or no trailer leave the answer to the engine.
std::optional<PictureFacts> GifFacts(PictureBytes& bytes, std::string& kind) {
  unsigned char h[13];
  if (!bytes.Read(0, h, sizeof h) || !(h[10] & 0x80)) return std::nullopt;
  PictureFacts facts;
  facts.format = "GIF";
  facts.width = static_cast<UINT>(Le(h + 6, 2));
  facts.height = static_cast<UINT>(Le(h + 8, 2));
  facts.resolutionX = facts.resolutionY = 96;
  UINT images = 0;
  u64 at = 13 + 3 * (u64{2} << (h[10] & 7));
  unsigned char b[10];
  const auto skipBlocks = [&] {
    for (;;) {
      if (!bytes.Read(at, b, 1)) return false;
      at += 1 + b[0];
      if (b[0] == 0) return true;
    }
  };
  for (;;) {
    if (!bytes.Read(at, b, 1)) return std::nullopt;
    if (b[0] == 0x3B) break;
    if (b[0] == 0x21) {
      at += 2;
      if (!skipBlocks()) return std::nullopt;
    } else if (b[0] == 0x2C) {
      if (!bytes.Read(at, b, 10)) return std::nullopt;
      if (images++ == 0 && (Le(b + 1, 2) != 0 || Le(b + 3, 2) != 0 ||
                            Le(b + 5, 2) != facts.width || Le(b + 7, 2) != facts.height))
        return std::nullopt;
      at += 10 + ((b[9] & 0x80) ? 3 * (u64{2} << (b[9] & 7)) : 0) + 1;  // and the code size
      if (!skipBlocks()) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (images == 0) return std::nullopt;
  facts.frames = images;
  facts.pixelFormat = images == 1 ? "8bppIndexed" : "32bppARGB";
  kind = images == 1 ? "GIF 1" : "GIF n";
  return facts;
}

// The segments up to the frame header: baseline, extended or progressive frames of 8 bits,
// gray (8bppIndexed) or of three components (24bppRGB), with a JFIF density in inches or
// centimetres, or of 1:1 without unit. No JFIF segment, an EXIF or Adobe segment (which may
// set the resolution or the colours), or a file not ending in an end marker leave the answer
// to the engine.
std::optional<PictureFacts> JpegFacts(PictureBytes& bytes, std::string& kind) {
  unsigned char end[2];
  if (!bytes.Read(bytes.size() - 2, end, 2) || end[0] != 0xFF || end[1] != 0xD9)
    return std::nullopt;
  PictureFacts facts;
  facts.format = "JPEG";
  bool jfif = false;
  for (u64 at = 2;;) {
    unsigned char m[4];
    if (!bytes.Read(at, m, 4) || m[0] != 0xFF) return std::nullopt;
    const unsigned code = m[1];
    const u64 length = Be(m + 2, 2);
    // Fill bytes and markers without a segment are rare before a frame: the engine reads those.
    if (length < 2 || code == 0xFF || code == 0x01 || (code >= 0xD0 && code <= 0xD8))
      return std::nullopt;
    if (code == 0xE0 && length >= 16) {
      unsigned char j[14];
      if (!bytes.Read(at + 4, j, sizeof j)) return std::nullopt;
      if (std::memcmp(j, "JFIF\0", 5) == 0) {
        u64 x = Be(j + 8, 2), y = Be(j + 10, 2);
        if (j[7] == 0 && x == 1 && y == 1) facts.resolutionX = facts.resolutionY = 96;
        else if (j[7] == 1 && x && y) facts.resolutionX = x, facts.resolutionY = y;
        else if (j[7] == 2 && x && y)
          facts.resolutionX = static_cast<float>(x * 2.54), facts.resolutionY = static_cast<float>(y * 2.54);
        else return std::nullopt;
        jfif = true;
        kind = "JPEG " + std::to_string(j[7]);
      }
    } else if (code == 0xE1 || code == 0xEE) {
      return std::nullopt;
    } else if (code == 0xC0 || code == 0xC1 || code == 0xC2) {
      unsigned char f[6];
      if (!jfif || !bytes.Read(at + 4, f, sizeof f) || f[0] != 8) return std::nullopt;
      facts.height = static_cast<UINT>(Be(f + 1, 2));
      facts.width = static_cast<UINT>(Be(f + 3, 2));
      if (f[5] != 1 && f[5] != 3) return std::nullopt;
      facts.pixelFormat = f[5] == 1 ? "8bppIndexed" : "24bppRGB";
      kind += " " + std::to_string(code) + " " + std::to_string(f[5]);
      return facts;
    } else if ((code >= 0xC3 && code <= 0xCF) || code == 0xDA || code == 0xD9) {
      return std::nullopt;  // another kind of frame, or no frame before the data
    }
    at += 2 + length;
  }
}

}  // namespace

std::optional<int> OrientationFromHeaders(PictureBytes& bytes, const std::string& format) {
  if (format == "BMP" || format == "PNG" || format == "GIF") return 0;
  if (format == "JPEG") return ExifOrientation(bytes);
  return std::nullopt;
}

std::optional<PictureFacts> FactsFromHeaders(PictureBytes& bytes, std::string& kind) {
  unsigned char s[8] = {};
  if (!bytes.Read(0, s, sizeof s)) return std::nullopt;
  std::optional<PictureFacts> facts;
  if (std::memcmp(s, "BM", 2) == 0) facts = BmpFacts(bytes, kind);
  else if (std::memcmp(s, "\x89PNG\r\n\x1A\n", 8) == 0) facts = PngFacts(bytes, kind);
  else if (std::memcmp(s, "GIF87a", 6) == 0 || std::memcmp(s, "GIF89a", 6) == 0)
    facts = GifFacts(bytes, kind);
  else if (std::memcmp(s, "\xFF\xD8\xFF", 3) == 0) facts = JpegFacts(bytes, kind);
  if (!facts || facts->width == 0 || facts->height == 0) return std::nullopt;
  return facts;
}

}  // namespace orvix
