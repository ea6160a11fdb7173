// The host stand-in: text, windows and controls, files, BLOBs, queues, messages.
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
            std::to_string(reinterpret_cast<LONG>(GetModuleHandleA(nullptr))));
  host::CloseWindow(w);
}

TEST(HostWindow, ImageControlsKeepPictureBytes) {
  ScratchDir dir;
  testing_support::Encode(testing_support::LetterF(), dir / "f.bmp");
  std::string bmp = testing_support::ReadFile(dir / "f.bmp");
  ASSERT_FALSE(bmp.empty());

  host::Window* w = host::OpenWindow("images", 0, 0, 200, 150);
  host::AddImage(w, 1, 0, 0, 50, 50);
  EXPECT_EQ(host::PropNumber(w, 1, host::prop::PictureMemory), 0);

  host::PropSet(w, 1, host::prop::PictureBytes, host::Str(bmp.data(), bmp.size()));
  EXPECT_EQ(host::ControlPicture(w, 1), bmp);
  HGLOBAL mem = reinterpret_cast<HGLOBAL>(host::PropNumber(w, 1, host::prop::PictureMemory));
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
  EXPECT_EQ(host::PropNumber(w, 1, host::prop::PictureMemory), 0);
  host::CloseWindow(w);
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
