#include "core/picture_structure.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "base/handles.h"

namespace orvix {

namespace {

using u64 = std::uint64_t;

// Little- and big-endian fields at an offset; a field past the end reads as absent.
struct Fields {
  PictureBytes& bytes;
  bool ok = true;

  u64 Le(u64 at, int n) {
    unsigned char b[4] = {};
    if (!bytes.Read(at, b, n)) return ok = false, 0;
    u64 v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | b[i];
    return v;
  }
  u64 Be(u64 at, int n) {
    unsigned char b[4] = {};
    if (!bytes.Read(at, b, n)) return ok = false, 0;
    u64 v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | b[i];
    return v;
  }
  bool Starts(u64 at, const char* text, std::size_t n) {
    char b[8] = {};
    return n <= sizeof b && bytes.Read(at, b, n) && std::memcmp(b, text, n) == 0;
  }
};

// Whether the pixel rows, each padded to four bytes, fit in `room` bytes. Width (below 2^32)
// times bits (at most 64) cannot wrap; the rows times a row's bytes can, so they are compared
// by division instead.
bool DibRowsFit(u64 width, u64 bits, u64 rows, u64 room) {
  u64 row = (width * bits + 31) / 32 * 4;
  return rows <= room / row;
}

bool DibBits(u64 bits) {
  return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 ||
         bits == 32 || bits == 64;
}

// A bitmap's information header at `at`, with `end` the end of what belongs to it. The
// header, its colour table and (when uncompressed) its pixel rows from `pixels` on must all
// lie inside. In an icon, pixels is 0 (they follow the colour table) and the height counts
// the colour rows and the mask's together.
bool PossibleDib(Fields& f, u64 at, u64 end, u64 pixels, bool icon) {
  u64 header = f.Le(at, 4);
  if (!f.ok || header < 12 || header > end - at) return false;
  u64 width, rows, bits, compression = 0, colours = 0;
  if (header < 16 && header != 12) return false;
  if (header == 12) {  // the old core header: 16-bit sizes, three bytes a colour
    width = f.Le(at + 4, 2), rows = f.Le(at + 6, 2), bits = f.Le(at + 10, 2);
  } else {
    auto w = static_cast<std::int32_t>(f.Le(at + 4, 4));
    auto h = static_cast<std::int32_t>(f.Le(at + 8, 4));
    if (w <= 0 || h == 0 || h == INT32_MIN) return false;
    width = static_cast<u64>(w), rows = static_cast<u64>(h < 0 ? -static_cast<std::int64_t>(h) : h);
    bits = f.Le(at + 14, 2);
    if (header >= 20) compression = f.Le(at + 16, 4);
    if (header >= 36) colours = f.Le(at + 32, 4);
  }
  if (!f.ok || width == 0 || rows == 0) return false;
  if (icon) rows = std::max<u64>(rows / 2, 1);
  // Embedded JPEG or PNG (4, 5) carry their own sizes; only plain rows are measured.
  const bool plain = compression == 0 || compression == 3 || compression == 6;
  if (plain && !DibBits(bits)) return false;
  u64 table = bits <= 8 ? (colours ? std::min<u64>(colours, u64{1} << bits) : u64{1} << bits) : 0;
  u64 masks = header == 40 && compression == 3 ? 12 : header == 40 && compression == 6 ? 16 : 0;
  u64 tableEnd = at + header + masks + table * (header == 12 ? 3 : 4);
  if (tableEnd > end) return false;
  if (!plain) return true;
  u64 start = icon ? tableEnd : pixels;
  return start <= end && DibRowsFit(width, bits, rows, end - start);
}

bool PossibleBmp(Fields& f) {
  u64 size = f.bytes.size();
  u64 pixels = f.Le(10, 4);
  return f.ok && pixels < size && PossibleDib(f, 14, size, pixels, false);
}

// The IHDR chunk: first, 13 bytes, sizes above 0 and below 2^31, and a known combination of
// depth and colour type.
bool PossiblePng(Fields& f, u64 at, u64 end) {
  if (end - at < 33 || f.Be(at + 8, 4) != 13 || !f.Starts(at + 12, "IHDR", 4)) return false;
  u64 width = f.Be(at + 16, 4), height = f.Be(at + 20, 4);
  u64 depth = f.Le(at + 24, 1), colour = f.Le(at + 25, 1);
  u64 compression = f.Le(at + 26, 1), filter = f.Le(at + 27, 1), interlace = f.Le(at + 28, 1);
  if (!f.ok || width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
    return false;
  auto depthIn = [depth](std::initializer_list<u64> depths) {
    return std::find(depths.begin(), depths.end(), depth) != depths.end();
  };
  bool known = colour == 0   ? depthIn({1, 2, 4, 8, 16})
               : colour == 3 ? depthIn({1, 2, 4, 8})
               : colour == 2 || colour == 4 || colour == 6 ? depthIn({8, 16})
                                                           : false;
  return known && compression == 0 && filter == 0 && interlace <= 1;
}

// The header, the global colour table, and each image's descriptor as far as the file goes:
// an image of no width or height, or a code size beyond the format's 12 bits, is impossible.
bool PossibleGif(Fields& f) {
  u64 size = f.bytes.size();
  u64 flags = f.Le(10, 1);
  if (!f.ok) return false;
  u64 at = 13 + ((flags & 0x80) ? 3 * (u64{2} << (flags & 7)) : 0);
  if (at > size) return false;
  auto skipBlocks = [&](u64& p) {
    for (u64 n; (n = f.Le(p, 1)) != 0 && f.ok;) p += 1 + n;
    p += 1;
  };
  while (f.ok && at < size) {
    u64 kind = f.Le(at, 1);
    if (kind == 0x3B) break;  // the trailer
    if (kind == 0x21) {
      at += 2;
      skipBlocks(at);
    } else if (kind == 0x2C) {
      u64 width = f.Le(at + 5, 2), height = f.Le(at + 7, 2), local = f.Le(at + 9, 1);
      if (!f.ok) break;
      if (width == 0 || height == 0) return false;
      at += 10 + ((local & 0x80) ? 3 * (u64{2} << (local & 7)) : 0);
      u64 codeSize = f.Le(at, 1);
      if (f.ok && codeSize > 11) return false;
      at += 1;
      skipBlocks(at);
    } else {
      break;  // what follows is no block: decoders stop here
    }
  }
  return true;
}

// The directory against the file, and each entry's picture (a PNG or an information header
// with its colour table and rows) inside its own bytes. The directory is read once and the
// pictures in the file's order, so that entries pointing back and forth (or all at one
// picture) cost no more reading than the file itself.
bool PossibleIcon(Fields& f) {
  u64 size = f.bytes.size();
  u64 count = f.Le(4, 2);
  if (!f.ok || count == 0 || 6 + 16 * count > size) return false;
  std::vector<unsigned char> entries(16 * count);
  if (!f.bytes.Read(6, entries.data(), entries.size())) return false;
  PictureMemory directoryBytes(entries.data(), entries.size());
  Fields directory{directoryBytes};
  struct Picture {
    u64 offset, length;
  };
  std::vector<Picture> pictures;
  pictures.reserve(count);
  for (u64 i = 0; i < count; ++i) {
    u64 length = directory.Le(16 * i + 8, 4), offset = directory.Le(16 * i + 12, 4);
    if (offset < 6 + 16 * count || offset > size || length > size - offset || length < 12)
      return false;
    pictures.push_back({offset, length});
  }
  std::sort(pictures.begin(), pictures.end(),
            [](const Picture& a, const Picture& b) { return a.offset < b.offset; });
  for (const Picture& p : pictures) {
    bool png = f.Starts(p.offset, "\x89PNG\r\n\x1A\n", 8);
    if (png ? !PossiblePng(f, p.offset, p.offset + p.length)
            : !PossibleDib(f, p.offset, p.offset + p.length, 0, true))
      return false;
  }
  return true;
}

// The next JPEG marker at or after `at`: an 0xFF followed by a code other than 0 (an 0xFF of
// entropy-coded data), another 0xFF (fill) or a restart (which lies inside a scan's data); the
// file's size when none follows. Each byte is read about once.
u64 NextJpegMarker(PictureBytes& bytes, u64 at, unsigned& code) {
  const u64 size = bytes.size();
  unsigned char block[4096];
  while (at < size && size - at >= 2) {
    auto n = static_cast<std::size_t>(std::min<u64>(sizeof block, size - at));
    if (!bytes.Read(at, block, n)) break;
    for (const unsigned char* p = block;
         (p = static_cast<const unsigned char*>(std::memchr(p, 0xFF, block + n - 1 - p)));
         ++p) {
      unsigned c = p[1];
      if (c != 0 && c != 0xFF && (c < 0xD0 || c > 0xD7)) return code = c, at + (p - block);
    }
    at += n - 1;  // the last byte again: it may begin a marker
  }
  return size;
}

// A progressive frame sends each of a block's 64 coefficients of each component in one first
// scan, with its low Al bits (at most 13) left out, then refines it by at least a bit in each
// further scan: at most 14 scans carry a coefficient, and a progressive frame holds at most 4
// components, so no frame holds more scans than this.
constexpr unsigned MostPointTransform = 13;
constexpr u64 MostJpegScans = 4 * 64 * (MostPointTransform + 1);  // 3,584

struct JpegFrame {
  bool progressive = false;
  std::vector<unsigned char> ids;  // the components' identifiers
  // For each component and coefficient, the Ah its next scan must give (-1: none sent yet);
  // in a sequential frame only the first says whether the component was sent.
  std::vector<std::array<int, 64>> next;
};

// The frame header: its length as its components need, a width, components of distinct
// identifiers. A height of 0 is possible (a later DNL segment gives it).
bool StartJpegFrame(JpegFrame& frame, unsigned code, const std::vector<unsigned char>& body) {
  if (body.size() < 6) return false;
  unsigned width = body[3] << 8 | body[4], count = body[5];
  if (width == 0 || count == 0 || body.size() != 6 + 3 * count) return false;
  frame.progressive = code == 0xC2 || code == 0xC6 || code == 0xCA || code == 0xCE;
  frame.ids.clear();
  for (unsigned i = 0; i < count; ++i) {
    unsigned char id = body[6 + 3 * i];
    if (std::find(frame.ids.begin(), frame.ids.end(), id) != frame.ids.end()) return false;
    frame.ids.push_back(id);
  }
  std::array<int, 64> unsent;
  unsent.fill(-1);
  frame.next.assign(count, unsent);
  return true;
}

// A scan header against its frame: components of the frame, each once. In a sequential frame
// each component is sent in one scan, and once all are the picture is complete. In a
// progressive one, a scan sends the DC coefficients (of one or more components) or a band of AC
// coefficients of one component; a band's first scan gives Ah 0, each further one the Al of the
// one before and a smaller Al. Any other (the same band again, say) is absurd.
bool PossibleJpegScan(JpegFrame& frame, const std::vector<unsigned char>& body, bool& complete) {
  if (body.empty()) return false;
  unsigned count = body[0];
  if (count == 0 || count > 4 || body.size() != 4 + 2 * count) return false;
  std::vector<std::size_t> components;
  for (unsigned i = 0; i < count; ++i) {
    auto at = std::find(frame.ids.begin(), frame.ids.end(), body[1 + 2 * i]);
    std::size_t c = at - frame.ids.begin();
    if (at == frame.ids.end() ||
        std::find(components.begin(), components.end(), c) != components.end())
      return false;
    components.push_back(c);
  }
  unsigned first = body[1 + 2 * count], last = body[2 + 2 * count];
  unsigned high = body[3 + 2 * count] >> 4, low = body[3 + 2 * count] & 15;
  if (!frame.progressive) {
    for (std::size_t c : components) {
      if (frame.next[c][0] != -1) return false;
      frame.next[c][0] = 0;
    }
    complete = std::all_of(frame.next.begin(), frame.next.end(),
                           [](const std::array<int, 64>& n) { return n[0] != -1; });
    return true;
  }
  if (first > last || last > 63 || (first > 0 && count != 1) ||
      high > MostPointTransform || low > MostPointTransform)
    return false;
  for (std::size_t c : components) {
    for (unsigned k = first; k <= last; ++k) {
      int& next = frame.next[c][k];
      if (high == 0 ? next != -1 : (next != static_cast<int>(high) || low >= high)) return false;
      next = static_cast<int>(low);
    }
  }
  return true;
}

// The markers from the start on, each segment by its length, each scan's data up to the next
// marker, as far as the end or the file go: one frame (or, after a DHP segment, the frames of a
// hierarchical picture) and at least one scan, each scan possible for its frame, and no more
// scans in all than a frame can hold. A file that ends early passes when a scan began: a
// decoder may show what arrived. A sequential frame is complete once all its components are
// sent; what follows is not read for the picture.
bool PossibleJpeg(PictureBytes& bytes) {
  const u64 size = bytes.size();
  JpegFrame frame;
  bool framed = false, hierarchical = false;
  u64 scans = 0;
  std::vector<unsigned char> body;
  for (u64 at = 2;;) {
    unsigned code = 0;
    at = NextJpegMarker(bytes, at, code);
    if (at == size || code == 0xD9) return scans > 0;  // the end of the file, or of the picture
    if (code == 0xD8 || code == 0x01) {  // markers without a segment
      at += 2;
      continue;
    }
    unsigned char field[2];
    if (!bytes.Read(at + 2, field, 2)) return scans > 0;
    u64 length = field[0] << 8 | field[1];
    if (length < 2) return false;
    if (length > size - at - 2) return scans > 0;
    const bool sof = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
    if (sof || code == 0xDA) {
      body.resize(length - 2);
      if (!bytes.Read(at + 4, body.data(), body.size())) return false;
      if (sof) {
        if ((framed && !hierarchical) || !StartJpegFrame(frame, code, body)) return false;
        framed = true;
      } else {
        bool complete = false;
        if (!framed || ++scans > MostJpegScans || !PossibleJpegScan(frame, body, complete))
          return false;
        if (complete) return true;
      }
    } else if (code == 0xDE) {
      hierarchical = true;
    }
    at += 2 + length;
  }
}

// The fixed part of the enhanced metafile records the player reads most (0: not checked).
u64 EmfRecordMinimum(u64 type) {
  static constexpr unsigned char sizes[] = {
      0,  88, 28, 28, 28, 28, 28, 32, 32, 16,   // header, the poly... records, window extent
      16, 16, 16, 16, 20, 20, 12, 12, 12, 12,   // origins, extents, the end, pixel, modes
      12, 12, 12, 0,  12, 12, 0,  16, 0,  0,    // modes, colours, move to
      0,  0,  0,  8,  12, 0,  0,  12, 28, 24,   // save, restore, select, create pen and brush
      12, 28, 24, 24, 32, 40, 40, 40, 0,  0,    // delete, arc, ellipse, rectangle, round, arcs
      0,  0,  0,  0,  16, 0,  0,  0,  0,  0,    // line to
      0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
      0,  0,  0,  0,  0,  28, 28, 28, 28, 28, 32, 32};  // the 16-bit poly... records
  return type < sizeof sizes ? sizes[type] : 0;
}

// The points (and polygons) a poly... record declares, in its bytes: the points 8 bytes each,
// or 4 in the 16-bit records.
bool PointsFit(Fields& f, u64 type, u64 at, u64 length) {
  bool single = (type >= 2 && type <= 6) || (type >= 85 && type <= 89);
  bool multiple = type == 7 || type == 8 || type == 90 || type == 91;
  if (!single && !multiple) return true;
  u64 point = type >= 85 ? 4 : 8;
  if (single) return f.Le(at + 24, 4) <= (length - 28) / point;
  u64 polygons = f.Le(at + 24, 4), points = f.Le(at + 28, 4);
  return polygons <= (length - 32) / 4 && points <= (length - 32 - 4 * polygons) / point;
}

// The records of an enhanced metafile, from its header to its end record: each of at least 8
// bytes, a whole number of 4-byte units, inside the file and as long as its kind needs, and
// each object it names inside the header's table of objects (or one of the stock objects).
bool PossibleEmf(Fields& f) {
  u64 size = f.bytes.size();
  u64 objects = f.Le(56, 2);
  for (u64 at = 0; at + 8 <= size;) {
    u64 type = f.Le(at, 4), length = f.Le(at + 4, 4);
    if (!f.ok || length < 8 || length % 4 != 0 || length > size - at ||
        length < EmfRecordMinimum(type) || !PointsFit(f, type, at, length))
      return false;
    u64 object = f.Le(at + 8, 4);
    bool stock = object >= 0x80000000 && object <= 0x80000013;
    if (((type == 38 || type == 39 || type == 40) && (object == 0 || object >= objects)) ||
        (type == 37 && !stock && (object == 0 || object >= objects)))
      return false;
    if (type == 14) {  // the end, with its palette inside it
      u64 entries = f.Le(at + 8, 4), offset = f.Le(at + 12, 4);
      return f.ok && (entries == 0 || (offset <= length && entries <= (length - offset) / 4));
    }
    at += length;
  }
  return false;
}

// A placeable metafile: its header of 9 words and each record (of at least 3 words, inside the
// file) up to the end record, each object selected or deleted inside the header's table.
bool PossibleWmf(Fields& f) {
  u64 size = f.bytes.size();
  if (f.Le(24, 2) != 9) return false;
  u64 objects = f.Le(32, 2);
  for (u64 at = 22 + 18; at + 6 <= size;) {
    u64 words = f.Le(at, 4), function = f.Le(at + 4, 2);
    if (!f.ok || words < 3 || words > (size - at) / 2) return false;
    if (function == 0) return true;  // the end
    if ((function == 0x12D || function == 0x1F0) && (words < 4 || f.Le(at + 6, 2) >= objects))
      return false;
    at += 2 * words;
  }
  return false;
}

}  // namespace

bool PictureFile::Read(u64 offset, void* out, std::size_t n) {
  if (offset > size_ || n > size_ - offset) return false;
  auto* to = static_cast<unsigned char*>(out);
  while (n > 0) {
    if (offset < start_ || offset >= start_ + window_.size()) {
      if (!Fill(offset)) return false;
    }
    std::size_t part = std::min<u64>(n, start_ + window_.size() - offset);
    std::memcpy(to, window_.data() + (offset - start_), part);
    to += part, offset += part, n -= part;
  }
  return true;
}

bool PictureFile::Fill(u64 offset) {
  constexpr DWORD Window = 1 << 16;
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  window_.resize(Window);
  DWORD got = 0;
  if (!SetFilePointerEx(file_, at, nullptr, FILE_BEGIN) ||
      !::ReadFile(file_, window_.data(), Window, &got, nullptr) || got == 0) {
    window_.clear();
    return false;
  }
  window_.resize(got);
  start_ = offset;
  bytesRead_ += got;
  return true;
}

bool PossibleStructure(PictureBytes& bytes) {
  Fields f{bytes};
  if (f.Starts(0, "BM", 2)) return PossibleBmp(f);
  if (f.Starts(0, "\x89PNG\r\n\x1A\n", 8)) return PossiblePng(f, 0, bytes.size());
  if (f.Starts(0, "GIF87a", 6) || f.Starts(0, "GIF89a", 6)) return PossibleGif(f);
  // Icons (type 1) and cursors (type 2) share the directory.
  if (f.Starts(0, "\0\0\1\0", 4) || f.Starts(0, "\0\0\2\0", 4)) return PossibleIcon(f);
  if (f.Starts(0, "\1\0\0\0", 4) && f.Starts(40, " EMF", 4)) return PossibleEmf(f);
  if (f.Starts(0, "\xD7\xCD\xC6\x9A", 4)) return PossibleWmf(f);
  if (f.Starts(0, "\xFF\xD8\xFF", 3)) return PossibleJpeg(bytes);
  return true;
}

bool PossibleStructure(const void* data, std::size_t size) {
  PictureMemory bytes(data, size);
  return PossibleStructure(bytes);
}

OpenedPictureFile::OpenedPictureFile(const std::string& name)
    : file_(OwnedFile(CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))) {
  LARGE_INTEGER size;
  if (file_ && GetFileSizeEx(file_.get(), &size))
    bytes_.emplace(file_.get(), static_cast<u64>(size.QuadPart));
}

bool PossiblePictureFile(const std::string& file, bool (*check)(PictureBytes&)) try {
  OpenedPictureFile opened(file);
  return !opened || check(opened.bytes());
} catch (...) {
  return false;  // no memory for the window that reads it: nor would the engine have any
}

}  // namespace orvix
