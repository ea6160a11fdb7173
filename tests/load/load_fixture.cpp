#include "load_fixture.h"

namespace load_tests {

using namespace testing_support;

Pixels Picture(int w, int h, uint32_t a, uint32_t b) {
  Pixels p;
  p.width = w;
  p.height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.argb.push_back(y < 2 ? b : a);
  return p;
}

namespace {
std::string Encoded(const Pixels& p, const std::string& extension) {
  ScratchDir dir;
  std::string file = dir / ("picture" + extension);
  return Encode(p, file) ? ReadFile(file) : std::string();
}
}  // namespace

std::string PngBytes(const Pixels& p) { return Encoded(p, ".png"); }
std::string BmpBytes(const Pixels& p) { return Encoded(p, ".bmp"); }

bool SamePicture(const Pixels& a, const Pixels& b) {
  return a.width == b.width && a.height == b.height && a.argb == b.argb;
}

void LoadTest::SetUp() {
  Messages().clear();
  orvix_ = host::New<ORVIX>();
  ASSERT_EQ(orvix_->ENGINELOADED, 1);
  window_ = host::OpenWindow("load", 40, 40, 320, 240);
  host::AddImage(window_, Feq, 10, 10, 200, 150);
  report_ = host::OpenReport();
  host::AddImage(report_, Feq);
}

void LoadTest::TearDown() {
  host::CloseReport(report_);
  host::CloseWindow(window_);
  host::Dispose(orvix_);
}

std::vector<std::string> LoadTest::Leftovers() const {
  std::vector<std::string> left = ListFiles(scratch_.path(), "*kjj___.bmp");
  for (const std::string& f : ListFiles(scratch_.path(), "_hv*.tmp")) left.push_back(f);
  return left;
}

Pixels LoadTest::WindowPicture() const {
  return DecodeBytes(host::ControlPicture(window_, Feq));
}

Pixels LoadTest::ReportPicture() const {
  return DecodeBytes(host::ControlPicture(report_, Feq));
}

}  // namespace load_tests
