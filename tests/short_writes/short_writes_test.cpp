// Writes that stop part way, as on a full disk: this program runs with every file limited to
// 64 KB (wine_with_file_limit.sh). A capture, a conversion or a staged copy that cannot be
// written whole leaves nothing of itself, and an existing file of the name stays as it was.
#include "core/orvix.h"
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

TEST(ShortWrites, AConversionThatCannotBeWrittenWholeLeavesTheFileAsItWas) {
  ORVIX* o = host::New<ORVIX>();
  ASSERT_EQ(o->ENGINELOADED, 1);
  ScratchDir sources;
  // Of one colour: small as PNGs, and as BMPs of 360 KB and of 1.6 KB.
  const struct {
    const char* name;
    int side;
    bool fits;
  } rows[] = {{"large", 300, false}, {"small", 20, true}};
  for (const auto& row : rows)
    for (bool existing : {true, false}) {
      SCOPED_TRACE(testing::Message() << row.name << (existing ? ", over a file" : ""));
      const std::string source = sources / (std::string(row.name) + ".png");
      const int pixels = row.side * row.side;
      ASSERT_TRUE(testing_support::Encode(
          {row.side, row.side, std::vector<uint32_t>(pixels, 0xFF336699)}, source));
      ScratchDir dir;
      const std::string file = dir / "picture.bmp";
      if (existing) {
        ASSERT_TRUE(WriteFile(file, Kept));
      }
      EXPECT_EQ(o->CONVERTIMAGE(source, file), row.fits ? 1 : 0);
      if (row.fits) {
        EXPECT_EQ(ReadFile(file).substr(0, 2), "BM");
        EXPECT_EQ(Files(dir), std::vector<std::string>{"picture.bmp"});
      } else if (existing) {
        EXPECT_TRUE(ReadFile(file) == Kept) << "the file was changed";
        EXPECT_EQ(Files(dir), std::vector<std::string>{"picture.bmp"});
      } else {
        EXPECT_EQ(Files(dir), std::vector<std::string>{});
      }
    }
  host::Dispose(o);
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
