// Host BLOBs: bytes with a size.
#include <algorithm>

#include "internal.h"

namespace host {

// Keeps a BLOB as a heap object that its caller owns from NewBlob until DisposeBlob, holding its
// own copy of the bytes. A null pointer is accepted everywhere and yields nothing.
class Blob {
 public:
  std::string bytes;
};

Blob* NewBlob(Str bytes) try {
  Blob* b = new Blob;
  b->bytes.assign(bytes.data(), bytes.size());
  return b;
} catch (...) {
  return Failed<Blob*>();
}

void DisposeBlob(Blob* b) { delete b; }

void SetBlob(Blob* b, Str bytes) try {
  if (b) b->bytes.assign(bytes.data(), bytes.size());
} catch (...) {
  Failed();
}

std::string PropGet(Blob* b, int property) try {
  if (!b || property != prop::BlobSize) return "";
  return std::to_string(b->bytes.size());
} catch (...) {
  return Failed<std::string>();
}

void BlobSlice(Blob* b, LONG_PTR first, LONG_PTR last, void* dest) {
  if (!b || !dest || first < 0 || last < first) return;
  std::size_t from = static_cast<std::size_t>(first);
  if (from >= b->bytes.size()) return;
  // last is inclusive, hence the + 1, and the end is cut to the size: with 10 bytes, first 8 and
  // last 20 copy 2 bytes.
  std::size_t to = std::min<std::size_t>(static_cast<std::size_t>(last) + 1, b->bytes.size());
  std::memcpy(dest, b->bytes.data() + from, to - from);
}

}  // namespace host
