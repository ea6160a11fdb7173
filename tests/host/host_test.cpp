// The host stand-in: text, windows and controls, files, BLOBs, queues, messages.
#include <cstdint>
#include <thread>

#include "support.h"

using testing_support::ScratchDir;

namespace {

TEST(HostText, BuiltIns) {
  EXPECT_EQ(host::Clip("ab  "), "ab");
  EXPECT_EQ(host::Upper("jpeg.Png"), "JPEG.PNG");
  EXPECT_EQ(host::InString("HTTP:", "X HTTP://a"), 3u);
  EXPECT_EQ(host::InString("HTTP:", "none"), 0u);
  EXPECT_TRUE(host::Same("abc", "abc   "));
  EXPECT_FALSE(host::Same(" abc", "abc"));
  EXPECT_EQ(host::TodayD11().size(), 6u);
  EXPECT_EQ(host::NowT5().size(), 6u);
}

TEST(HostText, Numeric) {
  const struct {
    const char* text;
    bool numeric;
    double value;
  } cases[] = {{"3", true, 3},     {" 12 ", true, 12}, {"-3", true, -3}, {"2.5", true, 2.5},
               {"0", true, 0},     {"", false, 0},     {"a3", false, 0}, {"3a", false, 0},
               {"1.2.3", false, 0}, {"-", false, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(host::Numeric(c.text), c.numeric) << c.text;
    EXPECT_EQ(host::NumberOf(c.text), c.value) << c.text;
  }
}

TEST(HostText, RandomCoversBothEnds) {
  bool low = false, high = false;
  for (int i = 0; i < 5000; ++i) {
    LONG r = host::Random(1, 100);
    ASSERT_GE(r, 1);
    ASSERT_LE(r, 100);
    low |= r == 1;
    high |= r == 100;
  }
  EXPECT_TRUE(low && high);
}

TEST(HostText, FnSplit) {
  const struct {
    const char* path;
    const char *drive, *dir, *name, *ext;
  } cases[] = {
      {"C:\\pics\\a.b.gif", "C:", "\\pics\\", "a.b", ".gif"},
      {"C:\\my.dir\\file", "C:", "\\my.dir\\", "file", ""},
      {"name.png", "", "", "name", ".png"},
      {"dir/x.JPEG", "", "dir/", "x", ".JPEG"},
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    host::FileNameParts p = host::FnSplit(c.path);
    EXPECT_EQ(p.drive, c.drive) << c.path;
    EXPECT_EQ(p.dir, c.dir) << c.path;
    EXPECT_EQ(p.name, c.name) << c.path;
    EXPECT_EQ(p.ext, c.ext) << c.path;
  }
}

TEST(HostText, StringTypes) {
  host::String<5> s("abcdefg");
  EXPECT_EQ(s.str().view(), "abcde");
  s = "ab";
  EXPECT_EQ(s.str().view(), "ab   ");
  EXPECT_EQ(s.clipped(), "ab");
  host::CString<4> c("abcdef");
  EXPECT_STREQ(c.c_str(), "abc");
  EXPECT_TRUE(host::OptStr().omitted());
  EXPECT_FALSE(host::OptStr("").omitted());
}

TEST(HostWindow, PropertiesInPixelsAndDialogUnits) {
  host::Window* w = host::OpenWindow("props", 50, 60, 303, 200);
  ASSERT_EQ(host::Target(), w);
  host::AddImage(w, 3, 10, 20, 100, 50);
  host::PropSet(w, 0, host::prop::Pixels, 1);
  EXPECT_EQ(host::PropNumber(w, 3, host::prop::X), 10);
  EXPECT_EQ(host::PropNumber(w, 3, host::prop::Y), 20);
  EXPECT_EQ(host::PropNumber(w, 3, host::prop::Width), 100);
  EXPECT_EQ(host::PropNumber(w, 3, host::prop::Height), 50);
  HWND frame = reinterpret_cast<HWND>(host::PropNumber(w, 0, host::prop::Handle));
  HWND client = reinterpret_cast<HWND>(host::PropNumber(w, 0, host::prop::ClientHandle));
  RECT r;
  GetClientRect(frame, &r);
  EXPECT_EQ(host::PropNumber(w, 0, host::prop::Width), r.right);
  EXPECT_EQ(GetParent(client), frame);
  HWND ctl = reinterpret_cast<HWND>(host::PropNumber(w, 3, host::prop::Handle));
  EXPECT_EQ(GetParent(ctl), client);

  host::PropSet(w, 0, host::prop::Width, 640);
  host::PropSet(w, 0, host::prop::Height, 480);
  EXPECT_EQ(host::PropNumber(w, 0, host::prop::Width), 640);
  EXPECT_EQ(host::PropNumber(w, 0, host::prop::Height), 480);
  GetClientRect(client, &r);
  EXPECT_EQ(r.right, 640);  // the client area follows the frame

  host::PropSet(w, 0, host::prop::Pixels, 0);  // dialog units: two pixels each
  EXPECT_EQ(host::PropNumber(w, 3, host::prop::X), 5);
  EXPECT_EQ(host::PropNumber(w, 3, host::prop::Width), 50);
  host::PropSet(w, 3, host::prop::Width, 30);
  host::PropSet(w, 0, host::prop::Pixels, 1);
  EXPECT_EQ(host::PropNumber(w, 3, host::prop::Width), 60);

  host::PropSet(w, 3, host::prop::Handle, 12345);  // later reads return what was set
  EXPECT_EQ(host::PropNumber(nullptr, 3, host::prop::Handle), 12345);
  EXPECT_EQ(host::SystemProp(host::prop::AppInstance),
            std::to_string(reinterpret_cast<host::LONG_PTR>(GetModuleHandleA(nullptr))));
  host::CloseWindow(w);
}

TEST(HostWindow, ImageControlsKeepPictureBytes) {
  ScratchDir dir;
  testing_support::Encode(testing_support::LetterF(), dir / "f.bmp");
  std::string bmp = testing_support::ReadFile(dir / "f.bmp");
  ASSERT_FALSE(bmp.empty());

  host::Window* w = host::OpenWindow("images", 0, 0, 200, 150);
  host::AddImage(w, 1, 0, 0, 50, 50);
  EXPECT_EQ(host::PropAddress(w, 1, host::prop::PictureMemory), 0);

  host::PropSet(w, 1, host::prop::PictureBytes, host::Str(bmp.data(), bmp.size()));
  EXPECT_EQ(host::ControlPicture(w, 1), bmp);
  HGLOBAL mem = reinterpret_cast<HGLOBAL>(host::PropAddress(w, 1, host::prop::PictureMemory));
  ASSERT_NE(mem, nullptr);
  ASSERT_EQ(GlobalSize(mem), bmp.size());
  EXPECT_EQ(std::memcmp(GlobalLock(mem), bmp.data(), bmp.size()), 0);
  GlobalUnlock(mem);

  // The control paints its picture: the window's pixels show the F.
  host::Display();
  HWND ctl = reinterpret_cast<HWND>(host::PropNumber(w, 1, host::prop::Handle));
  HDC dc = GetDC(ctl);
  EXPECT_EQ(GetPixel(dc, 1, 1) & 0xFFFFFF, 0x0000FFu);  // red, as COLORREF
  EXPECT_EQ(GetPixel(dc, 0, 0) & 0xFFFFFF, 0xFF0000u);  // blue
  ReleaseDC(ctl, dc);

  host::PropSet(w, 1, host::prop::FileName, dir / "missing.png");
  EXPECT_EQ(host::ControlPicture(w, 1), "");
  host::PropSet(w, 1, host::prop::FileName, dir / "f.bmp");
  EXPECT_EQ(host::ControlPicture(w, 1), bmp);
  host::PropSet(w, 1, host::prop::FileName, "");
  EXPECT_EQ(host::PropAddress(w, 1, host::prop::PictureMemory), 0);
  host::CloseWindow(w);
}

// A control number added again gets a control of its own: the old control's window goes with
// the record it painted from.
TEST(HostWindow, AddingAControlNumberAgainReplacesItsWindowToo) {
  host::Window* w = host::OpenWindow("again", 0, 0, 200, 150);
  host::AddImage(w, 1, 0, 0, 50, 50);
  HWND first = reinterpret_cast<HWND>(host::PropNumber(w, 1, host::prop::Handle));
  host::PropSet(w, 1, host::prop::PictureBytes, "BM");
  host::AddImage(w, 1, 60, 0, 50, 50);
  HWND second = reinterpret_cast<HWND>(host::PropNumber(w, 1, host::prop::Handle));
  EXPECT_NE(second, first);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(host::ControlPicture(w, 1), "");
  host::Display();  // every control paints from a live record
  host::CloseWindow(w);
}

// BMP files made here, 2 x 2, every pixel red: uncompressed 24-bit, or RLE8 with a palette of
// one red entry. What a control paints tells whether it took the picture.
std::string Bmp(bool rle, std::uint32_t pixelOffset, std::uint32_t sizeImage) {
  std::string pixels = rle ? std::string("\x02\x00\x00\x00\x02\x00\x00\x00\x00\x01", 10)
                           : std::string("\x00\x00\xFF\x00\x00\xFF\x00\x00"
                                         "\x00\x00\xFF\x00\x00\xFF\x00\x00", 16);
  std::string palette = rle ? std::string("\x00\x00\xFF\x00", 4) : std::string();
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = pixelOffset;
  ih.biSize = sizeof ih;
  ih.biWidth = ih.biHeight = 2;
  ih.biPlanes = 1;
  ih.biBitCount = rle ? 8 : 24;
  ih.biCompression = rle ? BI_RLE8 : BI_RGB;
  ih.biSizeImage = sizeImage;
  ih.biClrUsed = rle ? 1 : 0;
  std::string file(reinterpret_cast<const char*>(&fh), sizeof fh);
  file.append(reinterpret_cast<const char*>(&ih), sizeof ih);
  file += palette + pixels;
  std::uint32_t size = static_cast<std::uint32_t>(file.size());
  std::memcpy(file.data() + 2, &size, sizeof size);
  return file;
}

TEST(HostWindow, TheBmpReaderTakesOnlyWhatLiesInTheFile) {
  constexpr std::uint32_t Headers = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  const struct {
    const char* name;
    std::string bytes;
    bool shown;
  } rows[] = {
      {"uncompressed", Bmp(false, Headers, 0), true},
      {"pixels at 0: the description's size would wrap", Bmp(false, 0, 0), false},
      {"pixels at 10, inside the file header", Bmp(false, 10, 0), false},
      {"pixels inside the description", Bmp(false, Headers - 20, 0), false},
      {"RLE of the size given", Bmp(true, Headers + 4, 10), true},
      {"RLE said to run past the file's end", Bmp(true, Headers + 4, 1000), false},
      {"RLE of no size given", Bmp(true, Headers + 4, 0), false},
  };
  host::Window* w = host::OpenWindow("bmp", 0, 0, 200, 150);
  host::AddImage(w, 1, 0, 0, 20, 20);
  HWND ctl = reinterpret_cast<HWND>(host::PropNumber(w, 1, host::prop::Handle));
  for (const auto& row : rows) {
    host::PropSet(w, 1, host::prop::PictureBytes, row.bytes);
    EXPECT_EQ(host::ControlPicture(w, 1), row.bytes) << row.name;  // the bytes are kept as given
    host::Display(1);
    HDC dc = GetDC(ctl);
    COLORREF painted = GetPixel(dc, 1, 1);
    ReleaseDC(ctl, dc);
    EXPECT_EQ(painted, row.shown ? RGB(255, 0, 0) : GetSysColor(COLOR_BTNFACE)) << row.name;
  }
  host::CloseWindow(w);
}

// Each thread may address a window of its own as the target while the process's target moves.
TEST(HostWindow, AThreadsOwnTargetStaysItsOwn) {
  host::Window* a = host::OpenWindow("a", 0, 0, 120, 90, host::Frame::Popup);
  host::Window* b = host::OpenWindow("b", 130, 0, 160, 90, host::Frame::Popup);
  LONG widthA = host::PropNumber(a, 0, host::prop::Width);
  LONG widthB = host::PropNumber(b, 0, host::prop::Width);
  ASSERT_NE(widthA, widthB);
  int wrong = 0;
  std::thread own([&] {
    host::SetThreadTarget(a);
    for (int i = 0; i < 2000; ++i)
      if (host::Target() != a || host::PropNumber(nullptr, 0, host::prop::Width) != widthA) ++wrong;
  });
  for (int i = 0; i < 2000; ++i) host::SetTarget(i % 2 ? a : b);
  own.join();
  EXPECT_EQ(wrong, 0);
  host::SetTarget(b);
  EXPECT_EQ(host::Target(), b);
  host::SetThreadTarget(a);
  EXPECT_EQ(host::Target(), a);
  host::CloseWindow(a);  // the thread's target goes with its window
  EXPECT_EQ(host::Target(), b);
  host::CloseWindow(b);
}

TEST(HostReport, ImageControlsWithoutAWindow) {
  host::Report* r = host::OpenReport();
  host::AddImage(r, 2);
  host::PropSet(r, 2, host::prop::PictureBytes, host::Str("BMxyz", 5));
  EXPECT_EQ(host::ControlPicture(r, 2), "BMxyz");
  EXPECT_NE(host::PropGet(r, 2, host::prop::PictureMemory), "0");
  host::CloseReport(r);
}

TEST(HostBlob, SizeAndSlices) {
  host::Blob* b = host::NewBlob(host::Str("0123456789", 10));
  EXPECT_EQ(host::PropGet(b, host::prop::BlobSize), "10");
  char out[4] = {};
  host::BlobSlice(b, 2, 4, out);
  EXPECT_EQ(std::string(out, 3), "234");
  host::DisposeBlob(b);
}

TEST(HostQueue, AddsInOrderAndFrees) {
  struct Rec {
    host::CString<8> name;
  };
  host::Queue<Rec> q;
  q.buffer.name = "one";
  q.Add();
  q.buffer.name = "two";
  q.Add();
  ASSERT_EQ(q.Records(), 2u);
  EXPECT_STREQ(q.Get(1).name.c_str(), "two");
  q.FreeAll();
  EXPECT_EQ(q.Records(), 0u);
}

TEST(HostFiles, ErrorCodes) {
  ScratchDir dir;
  static host::DosFile file(16);
  const struct {
    const char* name;
    std::string path;
    LONG open;
  } cases[] = {
      {"missing file", dir / "none.bin", 2},
      {"missing folder", dir / "nodir\\none.bin", 3},
      {"blank name", "", 2},
  };
  for (const auto& c : cases) {
    file.SetName(c.path);
    file.OPEN(host::access::ReadOnlyDenyNone);
    EXPECT_EQ(host::ErrorCode(), c.open) << c.name;
  }
  file.SetName(dir / "a.bin");
  file.CREATE();
  EXPECT_EQ(host::ErrorCode(), 0);
  file.OPEN(host::access::ReadWriteDenyWrite);
  ASSERT_EQ(host::ErrorCode(), 0);
  file.OPEN(host::access::ReadWriteDenyWrite);
  EXPECT_EQ(host::ErrorCode(), 52);
  std::memcpy(file.BUFFER(), "abcdef", 6);
  file.ADD(6);
  file.ADD(2);
  EXPECT_EQ(file.BYTES(), 8);
  EXPECT_EQ(file.SEND("FILEBUFFERS=3"), "3");
  file.CLOSE();
  EXPECT_EQ(testing_support::ReadFile(dir / "a.bin"), "abcdefab");
  file.ADD(1);
  EXPECT_EQ(host::ErrorCode(), 37);
  file.REMOVE();
  EXPECT_FALSE(testing_support::FileExists(dir / "a.bin"));
}

host::DosFile threadFile(8);

DWORD WINAPI NameSeenByAnotherThread(void* p) {
  std::string& seen = *static_cast<std::string*>(p);
  seen = "[";
  seen += threadFile.Name();
  seen += "]";
  threadFile.SetName("other thread");
  return 0;
}

TEST(HostFiles, EachThreadHasItsOwnInstance) {
  host::DosFile& file = threadFile;
  file.SetName("main thread");
  std::string seen;
  HANDLE t = CreateThread(nullptr, 0, NameSeenByAnotherThread, &seen, 0, nullptr);
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
  EXPECT_EQ(seen, "[]");
  EXPECT_EQ(file.Name(), "main thread");
}

TEST(HostMessages, TheSinkReceivesTextCaptionAndIcon) {
  testing_support::Messages().clear();
  host::Message("one|two", "caption", host::IconAsterisk);
  host::Message("plain");
  ASSERT_EQ(testing_support::Messages().size(), 2u);
  EXPECT_EQ(testing_support::Messages()[0],
            (testing_support::ShownMessage{"one|two", "caption", 32516}));
  EXPECT_EQ(testing_support::Messages()[1], (testing_support::ShownMessage{"plain", "", 0}));
}

}  // namespace
