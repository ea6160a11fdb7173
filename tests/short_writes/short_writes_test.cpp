// Writes that stop part way, as on a full disk: this program runs with every file limited to
// 64 KB (wine_with_file_limit.sh). A capture, a conversion or a staged copy that cannot be
// written whole leaves nothing of itself, and an existing file of the name stays as it was.
#include <algorithm>

#include "core/orvix.h"
#include "run_tool.h"
#include "support.h"

using testing_support::Messages;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WriteFile;

namespace {

constexpr char Kept[] = "a file of the user's own";

// The files of a folder, sorted.
std::vector<std::string> Files(const ScratchDir& dir) {
  std::vector<std::string> names = testing_support::ListFiles(dir.path(), "*");
  std::erase_if(names, [](const std::string& n) { return n == "." || n == ".."; });
  return names;
}

// A 24-bit BMP of width x height pixels in a few colours.
std::string Bmp(int width, int height) {
  int stride = (width * 3 + 3) / 4 * 4;
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof ih;
  ih.biWidth = width;
  ih.biHeight = height;
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof ih;
  fh.bfSize = fh.bfOffBits + stride * height;
  std::string pixels(static_cast<size_t>(stride) * height, '\0');
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width * 3; ++x) pixels[y * stride + x] = static_cast<char>(x / 30 * 40 + y);
  return std::string(reinterpret_cast<char*>(&fh), sizeof fh) +
         std::string(reinterpret_cast<char*>(&ih), sizeof ih) + pixels;
}

TEST(ShortWrites, TheFileLimitCutsLongWrites) {
  ScratchDir dir;
  EXPECT_FALSE(WriteFile(dir / "big.bin", std::string(100000, 'x')));
  EXPECT_TRUE(WriteFile(dir / "small.bin", std::string(1000, 'x')));
}

TEST(ShortWrites, ACaptureThatCannotBeWrittenWholeLeavesTheFileAsItWas) {
  ORVIX o;  // the captures need no engine
  host::Window* w = host::OpenWindow("Short writes", 30, 30, 300, 200, host::Frame::Popup);
  host::Pump();
  struct Row {
    const char* name;
    void (*capture)(ORVIX& o, const std::string& file);
    bool fits;  // whether the BMP fits in the limit
  } rows[] = {
      {"client", [](ORVIX& o, const std::string& f) { o.CAPTURECLIENTTOBMP(f); }, false},
      {"window", [](ORVIX& o, const std::string& f) { o.CAPTUREWINDOWTOBMP(f); }, false},
      {"small rectangle",
       [](ORVIX& o, const std::string& f) { o.CAPTURECLIENTRECTTOBMP(f, 10, 10, 20, 20); }, true},
  };
  for (const Row& row : rows)
    for (bool existing : {true, false}) {
      SCOPED_TRACE(testing::Message() << row.name << (existing ? ", over a file" : ""));
      ScratchDir dir;
      std::string file = dir / "capture.bmp";
      if (existing) {
        ASSERT_TRUE(WriteFile(file, Kept));
      }
      host::SetTarget(w);
      row.capture(o, file);
      if (row.fits) {
        EXPECT_EQ(ReadFile(file).substr(0, 2), "BM");
        EXPECT_EQ(Files(dir), std::vector<std::string>{"capture.bmp"});
      } else if (existing) {
        EXPECT_EQ(ReadFile(file), Kept);
        EXPECT_EQ(Files(dir), std::vector<std::string>{"capture.bmp"});
      } else {
        EXPECT_EQ(Files(dir), std::vector<std::string>{});
      }
    }
  host::CloseWindow(w);
}

// Sources within the limit whose conversions are over it (measured with this engine): a band
// of 96 x 80 pixels, every one of its own colour, repeated down to 96 x 1600 (a PNG of 31 KB;
// 90 KB and more as a JPEG or GIF, 450 KB and more as a BMP or TIFF), and a smooth gradient of
// 400 x 400 (a JPEG of 7 KB; a PNG of 150 KB).
testing_support::Pixels RepeatedNoise() {
  testing_support::Pixels p{96, 1600, std::vector<uint32_t>(96 * 1600)};
  uint32_t state = 12345;
  for (size_t i = 0; i < p.argb.size(); ++i)
    p.argb[i] = i < 96 * 80 ? 0xFF000000 | ((state = state * 1103515245 + 12345) >> 8)
                            : p.argb[i - 96 * 80];
  return p;
}

testing_support::Pixels Gradient() {
  testing_support::Pixels p{400, 400, std::vector<uint32_t>(400 * 400)};
  for (uint32_t y = 0; y < 400; ++y)
    for (uint32_t x = 0; x < 400; ++x)
      p.argb[y * 400 + x] = 0xFF000000 | (x * 255 / 399) << 16 | (y * 255 / 399) << 8 | (x + y) * 255 / 798;
  return p;
}

TEST(ShortWrites, AConversionThatCannotBeWrittenWholeLeavesTheFileAsItWas) {
  ORVIX* o = host::New<ORVIX>();
  ASSERT_EQ(o->ENGINELOADED, 1);
  ScratchDir sources;
  const std::string noise = sources / "noise.png", gradient = sources / "gradient.jpg",
                    small = testing_support::FixturePath("letter_f.png");
  ASSERT_TRUE(testing_support::Encode(RepeatedNoise(), noise));
  ASSERT_TRUE(testing_support::Encode(Gradient(), gradient));
  struct Row {
    std::string format, source;
    bool fits;
  };
  std::vector<Row> rows = {{"bmp", noise, false}, {"jpg", noise, false}, {"gif", noise, false},
                           {"tif", noise, false}, {"png", gradient, false}};
  for (const char* format : {"bmp", "png", "jpg", "gif", "tif"}) rows.push_back({format, small, true});
  for (const Row& row : rows)
    for (bool existing : {true, false}) {
      SCOPED_TRACE(testing::Message() << row.source << " to " << row.format
                                      << (existing ? ", over a file" : ""));
      ScratchDir dir;
      const std::string name = "picture." + row.format, file = dir / name;
      if (existing) {
        ASSERT_TRUE(WriteFile(file, Kept));
      }
      EXPECT_EQ(o->CONVERTIMAGE(row.source, file), row.fits ? 1 : 0);
      if (row.fits) {
        EXPECT_EQ(testing_support::Decode(file).width, 7);
        EXPECT_EQ(Files(dir), std::vector<std::string>{name});
      } else if (existing) {
        EXPECT_TRUE(ReadFile(file) == Kept) << "the file was changed";
        EXPECT_EQ(Files(dir), std::vector<std::string>{name});
      } else {
        EXPECT_EQ(Files(dir), std::vector<std::string>{});
      }
    }
  host::Dispose(o);
}

// The tool as a script sees a full disk: a failed write (3), and no file of the name, or a
// whole picture. A capture to another format than BMP is converted from a BMP of the display's
// depth: 160 x 160 is within the limit as that BMP at depth 16 and over it as a TIFF; at depth
// 24 (4 bytes a pixel against the TIFF's 3) the BMP is over it already.
TEST(ShortWrites, TheToolSucceedsOnlyWithAWholePicture) {
  ScratchDir dir;
  const std::string source = dir / "noise.png";
  ASSERT_TRUE(testing_support::Encode(RepeatedNoise(), source));
  host::Window* w = host::OpenWindow("Short writes", 30, 30, 300, 200, host::Frame::Popup);
  host::Pump();
  const std::string window = host::PropGet(w, 0, host::prop::Handle);
  const struct {
    const char* label;
    std::vector<std::string> args;
    std::string file;
    int side;
  } rows[] = {
      {"convert to tif", {"convert", source, dir / "converted.tif"}, "converted.tif", 96},
      {"convert to bmp", {"convert", source, dir / "converted.bmp"}, "converted.bmp", 96},
      {"capture to tif",
       {"capture", "rect", dir / "captured.tif", "0", "0", "160", "160", "--window", window},
       "captured.tif", 160},
  };
  std::vector<std::string> written{"noise.png"};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    tool_test::Outcome run = tool_test::RunTool(row.args);
    if (run.exitCode == tool_test::Success) {
      EXPECT_EQ(testing_support::Decode(dir / row.file).width, row.side) << "a cut picture";
      written.push_back(row.file);
    } else {
      EXPECT_EQ(run.exitCode, tool_test::WriteFailed) << run.err;
      EXPECT_FALSE(testing_support::FileExists(dir / row.file));
    }
  }
  std::sort(written.begin(), written.end());
  EXPECT_EQ(Files(dir), written);
  host::CloseWindow(w);
}

TEST(ShortWrites, AControlsPictureThatCannotBeStagedWholeIsNoPicture) {
  ORVIX* o = host::New<ORVIX>();
  ASSERT_EQ(o->ENGINELOADED, 1);
  testing_support::OwnTempDir temp;
  ScratchDir dir;
  host::Window* w = host::OpenWindow("Short writes", 30, 30, 300, 200, host::Frame::Popup);
  host::AddImage(w, 3, 0, 0, 50, 50);
  host::AddImage(w, 4, 60, 0, 50, 50);
  host::PropSet(w, 3, host::prop::PictureBytes, Bmp(200, 150));  // 90 KB
  host::PropSet(w, 4, host::prop::PictureBytes, Bmp(40, 30));
  host::SetTarget(w);
  Messages().clear();
  EXPECT_EQ(o->CONVERTIMAGE("4", dir / "small.png"), 1);  // a copy within the limit
  EXPECT_EQ(o->CONVERTIMAGE("3", dir / "big.png"), 0);
  EXPECT_EQ(o->CONVERTTOGRAYSCALEIMAGE("3", dir / "gray.png"), 0);
  EXPECT_EQ(Files(dir), std::vector<std::string>{"small.png"});
  EXPECT_EQ(temp.files(), std::vector<std::string>{});
  EXPECT_TRUE(Messages().empty());
  host::CloseWindow(w);
  host::Dispose(o);
}

}  // namespace
