// DISPLAYIMAGE and DISPLAYIMAGEASBACKGROUND: the box's bitmap read back pixel by pixel.
#include "display_helpers.h"

using namespace display_testing;
using testing_support::Encode;
using testing_support::ScratchDir;

namespace {

// System colours of this process set for one test, so that a swap of red and blue shows.
class SystemColours {
 public:
  SystemColours(std::vector<int> indexes, std::vector<COLORREF> values) : indexes_(indexes) {
    for (int i : indexes_) saved_.push_back(GetSysColor(i));
    SetSysColors(static_cast<int>(indexes_.size()), indexes_.data(), values.data());
    took_ = true;
    for (size_t k = 0; k < indexes_.size(); ++k) took_ = took_ && GetSysColor(indexes_[k]) == values[k];
  }
  ~SystemColours() {
    SetSysColors(static_cast<int>(indexes_.size()), indexes_.data(), saved_.data());
  }
  bool took() const { return took_; }

 private:
  std::vector<int> indexes_;
  std::vector<COLORREF> saved_;
  bool took_ = false;
};

// A block picture of 4 x 2 blocks, block 6 transparent.
constexpr int Hole = 6;

// Every block of the picture fills its scaled place in the bitmap, up to 3 pixels from its edges
// (the engine's interpolation may blend the edges).
void ExpectScaledBlocks(const Pixels& shown, int cols, int rows, uint32_t fill) {
  int bw = shown.width / cols, bh = shown.height / rows;
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < cols; ++i) {
      uint32_t want = j * cols + i == Hole ? fill : (Colour(i, j) & 0xFFFFFF);
      for (int x : {i * bw + 3, i * bw + bw / 2, (i + 1) * bw - 4})
        for (int y : {j * bh + 3, j * bh + bh / 2, (j + 1) * bh - 4})
          EXPECT_TRUE(Near(shown.at(x, y), want))
              << "block " << i << "," << j << " at " << x << "," << y << ": " << std::hex
              << shown.at(x, y) << " want " << want;
    }
}

TEST(DisplayImage, StretchesToTheControlAndFillsTransparencyWithTheChosenSystemColour) {
  SystemColours colours({COLOR_APPWORKSPACE, COLOR_BTNFACE}, {RGB(17, 34, 51), RGB(210, 120, 40)});
  if (!colours.took()) GTEST_SKIP() << "SetSysColors has no effect in this Wine";
  ScratchDir dir;
  std::string file = dir / "blocks.png";
  ASSERT_TRUE(Encode(Blocks(100, 50, 4, 2, Hole), file));
  struct Row {
    LONG workspace;
    uint32_t fill;
  } rows[] = {{1, 0x112233}, {0, 0xD27828}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.workspace);
    TestWindow window(400, 300);
    window.AddControl(2, 30, 40, 200, 200);
    Orvix o;
    host::PropSet(window.get(), 0, host::prop::Pixels, 1L);
    ASSERT_EQ(o->DISPLAYIMAGE(window.get(), file, 2, 0, row.workspace), 1);
    EXPECT_EQ(host::PropNumber(window.get(), 0, host::prop::Pixels), 0);
    std::vector<HWND> boxes = Boxes(window.client());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(host::HandleNumber(boxes[0]), o->HPICTUREBOX);
    EXPECT_EQ(host::PropNumber(window.get(), 2, host::prop::Handle), o->HPICTUREBOX);
    RECT r = RectInParent(boxes[0]);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    Pixels shown = BoxBitmap(boxes[0]);
    ASSERT_EQ(shown.width, 200);
    ASSERT_EQ(shown.height, 200);
    // 100 x 50 to 200 x 200: each block of 25 x 25 becomes 50 x 100.
    ExpectScaledBlocks(shown, 4, 2, row.fill);
  }
}

TEST(DisplayImage, WholeWindowAndBackgroundCoverTheWindowWithoutTouchingTheControl) {
  ScratchDir dir;
  std::string file = dir / "blocks.png";
  ASSERT_TRUE(Encode(Blocks(100, 50, 4, 2, Hole), file));
  struct Row {
    const char* name;
    bool background;
    SHORT control;
  } rows[] = {{"flag set", false, 2}, {"control 0, flag 0", false, 0}, {"background", true, 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestWindow window(320, 160);
    window.AddControl(2, 30, 40, 200, 100);
    LONG controlHandle = host::PropNumber(window.get(), 2, host::prop::Handle);
    Orvix o;
    LONG result = row.background ? o->DISPLAYIMAGEASBACKGROUND(window.get(), file, 77)
                                 : o->DISPLAYIMAGE(window.get(), file, row.control,
                                                   row.control ? 1 : 0, 1);
    ASSERT_EQ(result, 1);
    std::vector<HWND> boxes = Boxes(window.client());
    ASSERT_EQ(boxes.size(), 1u);
    RECT r = RectInParent(boxes[0]);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 320);
    EXPECT_EQ(r.bottom, 160);
    EXPECT_EQ(host::PropNumber(window.get(), 2, host::prop::Handle), controlHandle);
    Pixels shown = BoxBitmap(boxes[0]);
    ASSERT_EQ(shown.width, 320);
    ASSERT_EQ(shown.height, 160);
    ExpectScaledBlocks(shown, 4, 2, SystemRgb(COLOR_APPWORKSPACE));
  }
}

TEST(DisplayImage, TwoCallsLeaveTwoBoxesAndResizeFollowsTheNewest) {
  ScratchDir dir;
  std::string file = dir / "blocks.png";
  ASSERT_TRUE(Encode(Blocks(100, 50, 4, 2), file));
  TestWindow window(300, 200);
  window.AddControl(2, 10, 20, 100, 50);
  Orvix o;
  ASSERT_EQ(o->DISPLAYIMAGE(window.get(), file, 2, 0, 0), 1);
  ASSERT_EQ(o->DISPLAYIMAGEASBACKGROUND(window.get(), file, 0), 1);
  std::vector<HWND> boxes = Boxes(window.client());
  ASSERT_EQ(boxes.size(), 2u);
  HWND newestBox = reinterpret_cast<HWND>(o->HPICTUREBOX);
  ASSERT_TRUE(newestBox == boxes[0] || newestBox == boxes[1]);
  HWND olderBox = newestBox == boxes[0] ? boxes[1] : boxes[0];
  EXPECT_EQ(host::PropNumber(window.get(), 2, host::prop::Handle),
            host::HandleNumber(olderBox));  // the control names its own box
  host::PropSet(window.get(), 0, host::prop::Pixels, 1L);
  host::PropSet(window.get(), 0, host::prop::Width, 640L);
  host::PropSet(window.get(), 0, host::prop::Height, 480L);
  o->RESIZEIMAGE();
  RECT newest = RectInParent(newestBox), older = RectInParent(olderBox);
  EXPECT_EQ(newest.right - newest.left, 640);
  EXPECT_EQ(newest.bottom - newest.top, 480);
  EXPECT_EQ(older.left, 10);
  EXPECT_EQ(older.right, 110);
  EXPECT_EQ(host::PropNumber(window.get(), 0, host::prop::Pixels), 0);
}

// An 8-bit BMP of 4 x 2 blocks of 10 x 10 pixels: the engine reads it as 8bppIndexed.
std::string IndexedBlocks() {
  constexpr int W = 40, H = 20, Stride = 40;
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof ih;
  ih.biWidth = W;
  ih.biHeight = H;
  ih.biPlanes = 1;
  ih.biBitCount = 8;
  ih.biClrUsed = 8;
  std::string palette, rows;
  for (int k = 0; k < 8; ++k) {
    uint32_t c = Colour(k % 4, k / 4);
    palette += {char(c & 0xFF), char((c >> 8) & 0xFF), char((c >> 16) & 0xFF), 0};
  }
  for (int y = H - 1; y >= 0; --y)  // bottom row first
    for (int x = 0; x < Stride; ++x) rows += char((y / 10) * 4 + x / 10);
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof ih + palette.size();
  fh.bfSize = fh.bfOffBits + rows.size();
  return std::string(reinterpret_cast<char*>(&fh), sizeof fh) +
         std::string(reinterpret_cast<char*>(&ih), sizeof ih) + palette + rows;
}

TEST(DisplayImage, AnIndexedPictureIsPaintedToo) {
  ScratchDir dir;
  std::string file = dir / "blocks.bmp";
  ASSERT_TRUE(testing_support::WriteFile(file, IndexedBlocks()));
  TestWindow window(300, 200);
  window.AddControl(2, 0, 0, 80, 80);
  Orvix o;
  ASSERT_EQ(o->DISPLAYIMAGE(window.get(), file, 2, 0, 0), 1);
  std::vector<HWND> boxes = Boxes(window.client());
  ASSERT_EQ(boxes.size(), 1u);
  Pixels shown = BoxBitmap(boxes[0]);
  ASSERT_EQ(shown.width, 80);
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 4; ++i)
      EXPECT_TRUE(Near(shown.at(i * 20 + 10, j * 40 + 20), Colour(i, j))) << i << "," << j;
}

TEST(DisplayImage, NoPictureOrNoEngineMakesNothing) {
  ScratchDir dir;
  std::string notAPicture = dir / "text.png";
  ASSERT_TRUE(testing_support::WriteFile(notAPicture, "no picture"));
  TestWindow window(300, 200);
  window.AddControl(2, 10, 20, 100, 50);
  LONG controlHandle = host::PropNumber(window.get(), 2, host::prop::Handle);
  Orvix o;
  for (std::string name : {dir / "missing.png", notAPicture}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(o->DISPLAYIMAGE(window.get(), name, 2, 0, 0), 0);
    EXPECT_EQ(o->DISPLAYIMAGEASBACKGROUND(window.get(), name, 0), 0);
  }
  ORVIX unbound;
  std::string good = dir / "good.png";
  ASSERT_TRUE(Encode(Blocks(10, 10, 1, 1), good));
  EXPECT_EQ(unbound.DISPLAYIMAGE(window.get(), good, 2, 0, 0), 0);
  EXPECT_EQ(unbound.DISPLAYIMAGEASBACKGROUND(window.get(), good, 0), 0);
  EXPECT_TRUE(Boxes(window.client()).empty());
  EXPECT_EQ(o->HPICTUREBOX, 0);
  EXPECT_EQ(host::PropNumber(window.get(), 2, host::prop::Handle), controlHandle);
}

TEST(DisplayImage, ARefusedBoxGivesZero) {
  ScratchDir dir;
  std::string file = dir / "blocks.png";
  ASSERT_TRUE(Encode(Blocks(20, 20, 2, 2), file));
  TestWindow window(300, 200);
  Orvix o;
  DestroyWindow(window.client());
  long before = FreeGdiSlots();
  EXPECT_EQ(o->DISPLAYIMAGE(window.get(), file, 0, 1, 1), 0);
  EXPECT_EQ(o->HPICTUREBOX, 0);
  EXPECT_EQ(FreeGdiSlots(), before);  // the bitmap made for it went too
}

}  // namespace
