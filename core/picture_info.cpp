#include "core/picture_info.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "base/handles.h"
#include "core/exif_orientation.h"
#include "core/path_limit.h"
#include "core/picture_header.h"
#include "core/picture_structure.h"
#include "core/read_picture.h"

namespace orvix {

namespace {

using engine::Succeeded;
using engine::table;

}  // namespace

// The engine's format identifiers differ only in their first field.
std::string FormatName(Gdiplus::GpImage* picture) {
  GUID g{};
  if (!table.GdipGetImageRawFormat || !Succeeded(table.GdipGetImageRawFormat(picture, &g)))
    return "unknown";
  static constexpr struct {
    unsigned long data1;
    const char* name;
  } formats[] = {{0xb96b3caa, "BMP"},  {0xb96b3cab, "BMP"},  {0xb96b3cac, "EMF"},
                 {0xb96b3cad, "WMF"},  {0xb96b3cae, "JPEG"}, {0xb96b3caf, "PNG"},
                 {0xb96b3cb0, "GIF"},  {0xb96b3cb1, "TIFF"}, {0xb96b3cb2, "EXIF"},
                 {0xb96b3cb5, "ICON"}};
  for (const auto& f : formats)
    if (g.Data1 == f.data1) return f.name;
  return "unknown";
}

namespace {

std::string PixelFormatName(Gdiplus::PixelFormat f) {
  static constexpr struct {
    Gdiplus::PixelFormat format;
    const char* name;
  } names[] = {
      {PixelFormat1bppIndexed, "1bppIndexed"}, {PixelFormat4bppIndexed, "4bppIndexed"},
      {PixelFormat8bppIndexed, "8bppIndexed"}, {PixelFormat16bppGrayScale, "16bppGrayScale"},
      {PixelFormat16bppRGB555, "16bppRGB555"}, {PixelFormat16bppRGB565, "16bppRGB565"},
      {PixelFormat16bppARGB1555, "16bppARGB1555"}, {PixelFormat24bppRGB, "24bppRGB"},
      {PixelFormat32bppRGB, "32bppRGB"},       {PixelFormat32bppARGB, "32bppARGB"},
      {PixelFormat32bppPARGB, "32bppPARGB"},   {PixelFormat48bppRGB, "48bppRGB"},
      {PixelFormat64bppARGB, "64bppARGB"},     {PixelFormat64bppPARGB, "64bppPARGB"},
  };
  for (const auto& n : names)
    if (n.format == f) return n.name;
  return "unknown";
}

// Which of the headers' answers for each kind of picture (see FactsFromHeaders) is the
// engine's, learnt from the first picture of the kind that the process describes, which the
// engine decodes too: the engines of the platform's versions may report some kinds
// differently (a pixel format, a default resolution), and a kind whose answers all differed is
// left to the engine from then on.
class KindsLearnt {
 public:
  static constexpr std::size_t None = static_cast<std::size_t>(-1);
  // The index of the engine's answer, None when no answer was, empty when not learnt yet.
  std::optional<std::size_t> Of(const std::string& kind) {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = learnt_.find(kind);
    return found == learnt_.end() ? std::nullopt : std::optional(found->second);
  }
  void Learn(const std::string& kind, std::size_t answer) {
    std::lock_guard<std::mutex> hold(lock_);
    learnt_.emplace(kind, answer);
  }

 private:
  std::mutex lock_;
  std::map<std::string, std::size_t> learnt_;
};

KindsLearnt kinds;

}  // namespace

UINT FrameCountOf(Gdiplus::GpImage* picture) {
  UINT dimensions = 0, frames = 0;
  GUID first{};
  if (!table.GdipImageGetFrameDimensionsCount || !table.GdipImageGetFrameDimensionsList ||
      !table.GdipImageGetFrameCount ||
      !Succeeded(table.GdipImageGetFrameDimensionsCount(picture, &dimensions)) ||
      dimensions == 0 || !Succeeded(table.GdipImageGetFrameDimensionsList(picture, &first, 1)) ||
      !Succeeded(table.GdipImageGetFrameCount(picture, &first, &frames)))
    return 1;
  return frames ? frames : 1;
}

int OrientationOf(Gdiplus::GpImage* picture) {
  UINT size = 0;
  if (!table.GdipGetPropertyItemSize || !table.GdipGetPropertyItem ||
      !Succeeded(table.GdipGetPropertyItemSize(picture, OrientationTag, &size)) ||
      size < sizeof(Gdiplus::PropertyItem) + sizeof(USHORT))
    return 0;
  // The item and the value it points to come in one block of the reported size.
  std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[size]);
  if (!block) return 0;
  auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(block.get());
  if (!Succeeded(table.GdipGetPropertyItem(picture, OrientationTag, size, item)) ||
      item->type != PropertyTagTypeShort || item->length < sizeof(USHORT) || !item->value)
    return 0;
  USHORT value = *static_cast<const USHORT*>(item->value);
  return value >= 1 && value <= 8 ? value : 0;
}

std::optional<PictureFacts> FactsOf(Gdiplus::GpImage* picture) {
  PictureFacts facts;
  Gdiplus::PixelFormat pixels = 0;
  ORVIX_ENGINE_CALL(table.GdipGetImageWidth(picture, &facts.width), std::nullopt);
  ORVIX_ENGINE_CALL(table.GdipGetImageHeight(picture, &facts.height), std::nullopt);
  ORVIX_ENGINE_CALL(table.GdipGetImagePixelFormat(picture, &pixels), std::nullopt);
  ORVIX_ENGINE_CALL(table.GdipGetImageHorizontalResolution(picture, &facts.resolutionX),
                    std::nullopt);
  ORVIX_ENGINE_CALL(table.GdipGetImageVerticalResolution(picture, &facts.resolutionY),
                    std::nullopt);
  facts.format = FormatName(picture);
  facts.pixelFormat = PixelFormatName(pixels);
  facts.frames = FrameCountOf(picture);
  facts.orientation = OrientationOf(picture);
  return facts;
}

std::optional<PictureFacts> DescribeDecodedPicture(ORVIX& self, host::Str file) try {
  if (!self.ENGINELOADED) return std::nullopt;
  engine::Scope scope;
  if (!scope.started()) return std::nullopt;
  const std::string name = host::Clip(file);
  engine::Image picture = ReadPicture(name);
  if (!picture) return std::nullopt;
  std::optional<PictureFacts> facts = FactsOf(picture.get());
  if (!facts || facts->width == 0 || facts->height == 0) return std::nullopt;
  // Engines that read no EXIF from a JPEG give none; the file's own block has it.
  if (!facts->orientation) facts->orientation = FileOrientation(name);
  return facts;
} catch (...) {
  return std::nullopt;
}

std::optional<PictureFacts> DescribePicture(ORVIX& self, host::Str file) try {
  if (!self.ENGINELOADED) return std::nullopt;
  // An engine that does not start reads no picture, whatever the headers say: the tool's
  // conversion asks here why it failed.
  engine::Scope scope;
  if (!scope.started() || !NameFits(file)) return std::nullopt;
  OpenedPictureFile opened(host::Clip(file));
  if (opened) {
    // The same checks as the engine's path first: a picture of impossible structure gets no
    // facts from its headers either.
    if (!PossibleStructure(opened.bytes())) return std::nullopt;
    std::string kind;
    std::vector<PictureFacts> answers = FactsFromHeaders(opened.bytes(), kind);
    std::optional<int> orientation =
        answers.empty() ? std::nullopt : OrientationFromHeaders(opened.bytes(), answers[0].format);
    if (orientation) {
      for (PictureFacts& answer : answers) answer.orientation = *orientation;
      std::optional<std::size_t> learnt = kinds.Of(kind);
      if (learnt && *learnt < answers.size()) return answers[*learnt];
      std::optional<PictureFacts> decoded = DescribeDecodedPicture(self, file);
      // A kind not yet learnt keeps its headers' likeliest answer when the data does not
      // decode (damaged, or too large for the process), as a learnt kind's does.
      if (!decoded) return learnt ? std::nullopt : std::optional(answers.front());
      if (!learnt) {
        auto same = std::find(answers.begin(), answers.end(), *decoded);
        kinds.Learn(kind, same == answers.end() ? KindsLearnt::None
                                                : static_cast<std::size_t>(same - answers.begin()));
      }
      return decoded;
    }
  }
  return DescribeDecodedPicture(self, file);
} catch (...) {
  return std::nullopt;
}

}  // namespace orvix
