#include "core/read_picture.h"

#include <cstring>

#include "core/canvas_limit.h"
#include "core/path_limit.h"
#include "core/picture_header.h"
#include "core/picture_structure.h"
#include "core/wide_text.h"

namespace orvix {

namespace {

// Whether the bytes may go to the engine: a possible structure, and a size its headers give
// (where they give one) that the engine can decode. Past it the picture is refused unread,
// since where the engine's count wraps the process ends inside it; its facts are still read
// from its headers.
bool Decodable(PictureBytes& bytes) {
  if (!PossibleStructure(bytes)) return false;
  std::string kind;
  const std::vector<PictureFacts> answers = FactsFromHeaders(bytes, kind);
  return answers.empty() || DecodedFits(answers.front().width, answers.front().height);
}

}  // namespace

engine::Image ReadPicture(const std::string& file) {
  engine::Image image;
  if (!NameFits(file) || !PossiblePictureFile(file, Decodable)) return image;
  WideText name(file);
  // A refused load leaves no picture, whatever the engine put in the handle.
  if (!name || !engine::Succeeded(engine::table.GdipLoadImageFromFile(name.get(), image.put())))
    image.reset();
  return image;
}

engine::Image ReadPicture(const void* bytes, std::size_t size) {
  engine::Image copy;
  PictureMemory memory(bytes, size);
  if (!bytes || size == 0 || !Decodable(memory)) return copy;
  UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE, size));
  {
    GlobalLockGuard lock(block.get());
    if (!lock.get()) return copy;
    std::memcpy(lock.get(), bytes, size);
  }
  UniqueStream stream;
  if (CreateStreamOnHGlobal(block.get(), TRUE, stream.put()) != S_OK) return copy;
  block.release();  // the stream frees it with its last release
  engine::Bitmap decoded;
  ORVIX_ENGINE_CALL(engine::table.GdipCreateBitmapFromStream(stream.get(), decoded.put()), {});
  // The engine may read a decoded picture's stream for as long as the picture lives; an
  // independent copy lets the stream and its block go now.
  ORVIX_ENGINE_CALL(engine::table.GdipCloneImage(decoded.get(), copy.put()), {});
  return copy;
}

}  // namespace orvix
