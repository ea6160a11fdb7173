// Each operation, repeated, on its succeeding and its failing paths, leaves the process as it
// found it: the same free GDI slots, private memory within a small bound, the same windows
// (picture boxes aside, which go with their window) and the same temporary files.
#include <functional>

#include "reliability.h"

using namespace reliability;
using testing_support::Encode;
using testing_support::ScratchDir;
using testing_support::WriteFile;

namespace {

// What one repetition works on: its own files, a window, a report and BLOBs.
struct Work {
  ORVIX& o;
  host::Window* window;
  const ScratchDir& dir;
  host::Report* report;
  host::Blob* picture;
  host::Blob* junk;
  std::string png() const { return dir / "pattern.png"; }
  std::string jpg() const { return dir / "pattern.jpg"; }
  std::string out(const char* ext) const { return dir / (std::string("out") + ext); }
};

struct Case {
  const char* name;
  std::function<void(const Work&)> run;
};

void ExpectResult(LONG got, LONG expected, const char* what) {
  EXPECT_EQ(got, expected) << what;
}

const Case cases[] = {
    {"ConvertPngToJpeg",
     [](const Work& w) { ExpectResult(w.o.CONVERTIMAGE(w.png(), w.out(".jpg")), 1, "convert"); }},
    {"ConvertMissingSource",
     [](const Work& w) {
       ExpectResult(w.o.CONVERTIMAGE(w.dir / "missing.png", w.out(".bmp")), 0, "convert");
     }},
    {"ConvertInvalidFormat",
     [](const Work& w) { ExpectResult(w.o.CONVERTIMAGE(w.png(), w.out(".xyz")), 0, "convert"); }},
    {"ConvertAControlsPicture",
     [](const Work& w) {
       ExpectResult(w.o.LOADIMAGE(w.window, w.png(), 1), 1, "load");
       ExpectResult(w.o.CONVERTIMAGE("1", w.out(".png")), 1, "convert control 1");
     }},
    {"GrayscaleJpeg",
     [](const Work& w) {
       ExpectResult(w.o.CONVERTTOGRAYSCALEIMAGE(w.jpg(), w.out(".png")), 1, "gray");
     }},
    {"GrayscaleUnreadable",
     [](const Work& w) {
       ExpectResult(w.o.CONVERTTOGRAYSCALEIMAGE(w.dir / "text.png", w.out(".png")), 0, "gray");
     }},
    {"LoadIntoWindowAndReport",
     [](const Work& w) {
       ExpectResult(w.o.LOADIMAGE(w.window, w.jpg(), 2), 1, "window form");
       ExpectResult(w.o.LOADIMAGE(w.report, w.png(), 1), 1, "report form");
     }},
    {"LoadMissingAndUnreadable",
     [](const Work& w) {
       EXPECT_NE(w.o.LOADIMAGE(w.window, w.dir / "missing.png", 1), 1);
       EXPECT_NE(w.o.LOADIMAGE(w.window, w.dir / "text.png", 1), 1);
     }},
    {"BlobLoad",
     [](const Work& w) {
       ExpectResult(w.o.LOADIMAGE(w.window, w.picture, 1), 1, "load");
       EXPECT_NE(w.o.LOADIMAGE(w.window, w.junk, 1), 1);
     }},
    {"BlobDisplay",
     [](const Work& w) {
       ExpectResult(w.o.DISPLAYIMAGE(w.window, w.picture, 2, 0, 0), 1, "display");
     }},
    {"BlobDraw",
     [](const Work& w) {
       ExpectResult(w.o.DRAWIMAGE(w.window, w.picture, 3, 0, 0, 45), 1, "draw");
     }},
    {"DisplayAndBackground",
     [](const Work& w) {
       ExpectResult(w.o.DISPLAYIMAGE(w.window, w.png(), 2, 0, 1), 1, "display");
       ExpectResult(w.o.DISPLAYIMAGE(w.window, w.dir / "missing.png", 2, 0, 0), 0, "missing");
       ExpectResult(w.o.DISPLAYIMAGEASBACKGROUND(w.window, w.jpg(), 0), 1, "background");
     }},
    {"DrawTurned",
     [](const Work& w) {
       ExpectResult(w.o.DRAWIMAGE(w.window, w.png(), 3, 0, 0, 45), 1, "draw 45");
       ExpectResult(w.o.DRAWIMAGE(w.window, w.jpg(), 0, 1, 0, 0), 1, "draw window");
       EXPECT_EQ(w.o.DRAWIMAGE(w.window, w.dir / "missing.png", 3, 0, 0, 90), 0);
     }},
    {"Resources",
     [](const Work& w) {
       ExpectResult(w.o.SAVERESOURCETOFILE("PICTURE", w.out(".png")), 1, "save");
       ExpectResult(w.o.SAVERESOURCETOFILE("NOSUCHPICTURE", w.out(".png")), 0, "missing");
       w.o.USERESOURCE = 1;
       ExpectResult(w.o.DISPLAYIMAGE(w.window, "PICTURE", 2, 0, 0), 1, "display resource");
     }},
    {"Clipboard",
     [](const Work& w) {
       ExpectResult(w.o.COPYTOCLIPBOARD(w.png()), 1, "copy png");
       ExpectResult(w.o.LOADIMAGEFROMCLIPBOARD(w.window, 1), 1, "paste");
       ExpectResult(w.o.COPYTOCLIPBOARD(w.dir / "missing.png"), 0, "copy missing");
     }},
    {"Captures",
     [](const Work& w) {
       w.o.CAPTUREWINDOWTOBMP(w.out(".bmp"));
       w.o.CAPTURECLIENTTOBMP(w.out(".bmp"));
       w.o.CAPTURECLIENTRECTTOBMP(w.out(".bmp"), 3, 4, 21, 13);
       w.o.CAPTUREDESKTOPTOBMP(w.out(".bmp"));
       EXPECT_TRUE(testing_support::FileExists(w.out(".bmp")));
       w.o.CAPTURECLIENTRECTTOBMP(w.dir / "missing\\x.bmp", 0, 0, 10, 10);
       w.o.CAPTURECLIENTRECTTOBMP(w.out(".bmp"), 0, 0, -10, 10);
     }},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Leaks : public ::testing::TestWithParam<Case> {};

TEST_P(Leaks, RepeatedCallsLeaveTheProcessAsTheyFoundIt) {
  const Case& c = GetParam();
  ScratchDir dir;
  OwnTempDir temp;
  ASSERT_TRUE(Encode(Pattern(37, 23), dir / "pattern.png"));
  ASSERT_TRUE(Encode(Pattern(37, 23), dir / "pattern.jpg"));
  ASSERT_TRUE(WriteFile(dir / "text.png", "not a picture"));
  host::Blob* picture = host::NewBlob(testing_support::ReadFile(dir / "pattern.png"));
  host::Blob* junk = host::NewBlob("no picture in here");
  host::Report* report = host::OpenReport();
  host::AddImage(report, 1);
  Orvix o;
  ASSERT_EQ(o->ENGINELOADED, 1);

  // Each batch has a window of its own: picture boxes and their bitmaps go with it.
  auto batch = [&](int n) {
    Window window;
    Work work{*o, window.get(), dir, report, picture, junk};
    for (int i = 0; i < n && !HasFailure(); ++i) c.run(work);
  };
  // The engine and the window system keep caches for good after a varying number of first
  // calls: warm up until two batches in a row keep nothing.
  for (int i = 0, settled = 0; i < 15 && settled < 2; ++i) {
    long free = testing_support::FreeGdiSlots();
    batch(3);
    settled = testing_support::FreeGdiSlots() == free ? settled + 1 : 0;
  }
  testing_support::Messages().clear();
  Footprint before = Measure(temp);
  ASSERT_GT(before.privateBytes, 0u) << "the memory counter reads nothing";
  const int total = Repetitions(20, 2000);
  for (int done = 0; done < total && !HasFailure(); done += 50) batch(std::min(50, total - done));
  Footprint after = Measure(temp);

  EXPECT_EQ(after.gdiFree, before.gdiFree) << "GDI objects left after " << total << " calls";
  EXPECT_EQ(after.windows, before.windows);
  EXPECT_EQ(after.tempFiles, before.tempFiles);
  const size_t bound = (Soak() ? 8 : 4) << 20;
  EXPECT_LT(after.privateBytes, before.privateBytes + bound)
      << "private memory grew from " << before.privateBytes << " to " << after.privateBytes;
  host::CloseReport(report);
  host::DisposeBlob(picture);
  host::DisposeBlob(junk);
  testing_support::Messages().clear();
}

INSTANTIATE_TEST_SUITE_P(Operations, Leaks, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
