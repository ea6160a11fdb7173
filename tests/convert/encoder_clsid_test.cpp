// GETENCODERCLSID: the engine's encoder for a MIME type, compared as clipped upper-case text.
#include "convert_fixture.h"

#include <cstring>
#include <map>

using namespace convert_testing;

namespace {

// The engine's own list, read directly: MIME type to class identifier.
std::map<std::wstring, CLSID> EngineEncoders() {
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartup(&token, &input, nullptr);
  std::map<std::wstring, CLSID> encoders;
  UINT count = 0, size = 0;
  Gdiplus::GetImageEncodersSize(&count, &size);
  std::vector<char> block(size);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(block.data());
  if (Gdiplus::GetImageEncoders(count, size, codecs) == Gdiplus::Ok)
    for (UINT i = 0; i < count; ++i) encoders[codecs[i].MimeType] = codecs[i].Clsid;
  Gdiplus::GdiplusShutdown(token);
  return encoders;
}

// A GUID that no encoder has, to show that a failed lookup leaves it alone.
ORVIX_GUID Marker() {
  ORVIX_GUID g;
  std::memset(&g, 0xA5, sizeof g);
  return g;
}

bool Equal(const ORVIX_GUID& a, const void* b) { return std::memcmp(&a, b, sizeof a) == 0; }

using EncoderLookup = ConvertTest;

TEST_F(EncoderLookup, MatchesClippedUpperCaseMimeTypes) {
  std::map<std::wstring, CLSID> engine = EngineEncoders();
  ASSERT_EQ(engine.size(), 5u);
  const ORVIX_GUID marker = Marker();
  const struct {
    const char* mime;
    const wchar_t* encoder;  // nullptr: none, the GUID stays as it was
  } cases[] = {
      {"image/png", L"image/png"},     {"IMAGE/PNG   ", L"image/png"},
      {"Image/Jpeg", L"image/jpeg"},   {"image/bmp", L"image/bmp"},
      {"image/gif", L"image/gif"},     {"image/tiff", L"image/tiff"},
      {" image/png", nullptr},         {"image/jpg", nullptr},
      {"image/png2", nullptr},         {"", nullptr},
  };
  orvix::engine::Scope scope;
  ASSERT_TRUE(scope.started());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.mime + "\"");
    ORVIX_GUID clsid = marker;
    o_->GETENCODERCLSID(c.mime, &clsid);
    if (c.encoder)
      EXPECT_TRUE(Equal(clsid, &engine.at(c.encoder)));
    else
      EXPECT_TRUE(Equal(clsid, &marker));
  }
}

TEST(EncoderLookupUnbound, LeavesTheGuidAlone) {
  ORVIX o;
  const ORVIX_GUID marker = Marker();
  ORVIX_GUID clsid = marker;
  o.GETENCODERCLSID("image/png", &clsid);
  EXPECT_TRUE(Equal(clsid, &marker));
}

}  // namespace
