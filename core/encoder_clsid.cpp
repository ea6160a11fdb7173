// GETENCODERCLSID: the class identifier of the engine's encoder for a MIME type.
#include <memory>

#include "engine.h"
#include "failure.h"
#include "orvix.h"

using orvix::Failed;
using orvix::engine::table;

void ORVIX::GETENCODERCLSID(host::Str mimeType, ORVIX_GUID* clsid) try {
  if (!ENGINELOADED || !clsid) return;
  UINT count = 0, size = 0;
  ORVIX_ENGINE_CALL(table.GdipGetImageEncodersSize(&count, &size), );
  if (size == 0) return;
  // The records and the texts they point to come in one block of the reported size.
  std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[size]);
  if (!block) return;
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(block.get());
  ORVIX_ENGINE_CALL(table.GdipGetImageEncoders(count, size, codecs), );
  if (static_cast<unsigned long long>(count) * sizeof(Gdiplus::ImageCodecInfo) > size) return;

  std::string wanted = host::Upper(host::Clip(mimeType));
  WIDECONVERTER converter;
  for (UINT i = 0; i < count; ++i) {
    host::String<128> text;
    if (!codecs[i].MimeType ||
        converter.WIDETOSTRING(codecs[i].MimeType, 128, text.data()) != 0)
      continue;
    if (host::Upper(host::Clip(text)) == wanted) {
      std::memcpy(clsid, &codecs[i].Clsid, sizeof *clsid);
      return;
    }
  }
} catch (...) {
  Failed();
}
