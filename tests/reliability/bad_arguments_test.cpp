// Names, rectangles and control numbers that a caller gets wrong: each operation gives its
// failure value or does the right thing with the name as meant, and never writes elsewhere.
#include <functional>

#include "capi/orvix_c.h"
#include "reliability.h"

using namespace reliability;
using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::ShownMessage;

namespace {

// A name in the scratch folder whose whole length is n characters.
std::string OfLength(const ScratchDir& dir, size_t n, const std::string& ext) {
  std::string name = dir.path();
  name.append(n - name.size() - ext.size(), 'n');
  return name + ext;
}

using NameOf = std::function<std::string(const ScratchDir&, const std::string& ext)>;

struct Destination {
  const char* label;
  NameOf name;
  // The file that should exist afterwards (none: nothing may be written anywhere).
  NameOf written;
};

const Destination destinations[] = {
    {"blank", [](auto&, auto&) { return std::string(); }, nullptr},
    {"blanks only", [](auto&, auto&) { return std::string("     "); }, nullptr},
    {"300 characters", [](auto& d, auto& e) { return OfLength(d, 300, e); }, nullptr},
    {"600 characters", [](auto& d, auto& e) { return OfLength(d, 600, e); }, nullptr},
    {"no such folder", [](auto& d, auto& e) { return d / ("missing\\out" + e); }, nullptr},
    // "Bild" with a-, o- and u-umlaut in the ANSI code page.
    {"non-ASCII", [](auto& d, auto& e) { return d / ("Bild\xE4\xF6\xFC" + e); },
     [](auto& d, auto& e) { return d / ("Bild\xE4\xF6\xFC" + e); }},
    {"trailing blanks", [](auto& d, auto& e) { return d / ("out" + e) + "   "; },
     [](auto& d, auto& e) { return d / ("out" + e); }},
};

class Destinations : public ::testing::TestWithParam<Destination> {
 protected:
  // Runs the write and checks that the folder holds exactly what it should.
  void Check(const std::function<void(const std::string&)>& write, const std::string& ext,
             const NameOf& written) {
    const Destination& d = GetParam();
    ScratchDir dir;
    write(d.name(dir, ext));
    std::vector<std::string> files = testing_support::ListFiles(dir.path(), "*");
    std::erase_if(files, [](const std::string& n) { return n == "." || n == ".."; });
    if (written) {
      EXPECT_TRUE(FileExists(written(dir, ext)));
      EXPECT_EQ(files.size(), 1u);
    } else {
      EXPECT_EQ(files, std::vector<std::string>{});
    }
    EXPECT_EQ(temp_.files(), std::vector<std::string>{});
    testing_support::Messages().clear();
  }
  ScratchDir sources_;
  OwnTempDir temp_;
  Orvix o_;
};

TEST_P(Destinations, ConversionsWriteOnlyTheNameMeant) {
  std::string source = sources_ / "pattern.png";
  ASSERT_TRUE(testing_support::Encode(Pattern(21, 13), source));
  const LONG expected = GetParam().written ? 1 : 0;
  Check([&](const std::string& name) { EXPECT_EQ(o_->CONVERTIMAGE(source, name), expected); },
        ".jpg", GetParam().written);
  Check([&](const std::string& name) {
    EXPECT_EQ(o_->CONVERTTOGRAYSCALEIMAGE(source, name), expected);
  }, ".png", GetParam().written);
  Check([&](const std::string& name) {
    EXPECT_EQ(o_->SAVERESOURCETOFILE("PICTURE", name), expected);
  }, ".png", GetParam().written);
}

TEST_P(Destinations, CapturesWriteOnlyTheNameMeant) {
  Window window;
  const NameOf& written = GetParam().written;
  Check([&](const std::string& name) { o_->CAPTURECLIENTTOBMP(name); }, ".bmp", written);
  Check([&](const std::string& name) { o_->CAPTUREWINDOWTOBMP(name); }, ".bmp", written);
  Check([&](const std::string& name) { o_->CAPTURECLIENTRECTTOBMP(name, 1, 2, 9, 7); }, ".bmp",
        written);
}

INSTANTIATE_TEST_SUITE_P(Names, Destinations, ::testing::ValuesIn(destinations),
                         [](const auto& info) {
                           std::string n = info.param.label;
                           std::erase_if(n, [](char c) { return !isalnum(static_cast<unsigned char>(c)); });
                           return n;
                         });

// A picture, a window and a temporary directory of the test's own.
class BadArguments : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(testing_support::Encode(Pattern(21, 13), source)); }
  void TearDown() override { testing_support::Messages().clear(); }
  ScratchDir dir;
  OwnTempDir temp;
  Orvix o;
  Window window;
  const std::string source = dir / "pattern.png";
};

// The tests may run as root, whom Wine lets write a read-only file: the file is also held open
// by another handle that shares no writing, as a program that has it open would.
TEST_F(BadArguments, AReadOnlyDestinationInUseIsLeftAsItWas) {
  for (const char* ext : {".jpg", ".bmp"}) {
    std::string target = dir / (std::string("locked") + ext);
    ASSERT_TRUE(testing_support::WriteFile(target, "keep me"));
    ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
    HANDLE user = CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(user, INVALID_HANDLE_VALUE);
    EXPECT_EQ(o->CONVERTIMAGE(source, target), 0) << ext;
    EXPECT_EQ(o->CONVERTTOGRAYSCALEIMAGE(source, target), 0) << ext;
    o->CAPTURECLIENTTOBMP(target);
    o->CAPTUREDESKTOPTOBMP(target);
    CloseHandle(user);
    EXPECT_EQ(ReadFile(target), "keep me") << ext;
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  EXPECT_EQ(temp.files(), std::vector<std::string>{});
}

TEST_F(BadArguments, SourceNamesAreReadAsMeantOrFailCleanly) {
  std::string umlaut = dir / "Bild\xE4\xF6\xFC.png";
  ASSERT_TRUE(testing_support::Encode(Pattern(21, 13), umlaut));
  const struct {
    std::string name;
    bool loads;
  } rows[] = {
      {"", false},
      {"     ", false},
      {OfLength(dir, 300, ".png"), false},
      {OfLength(dir, 600, ".png"), false},
      {dir / "missing\\pattern.png", false},
      {umlaut, true},
      {umlaut + "    ", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name.size() > 60 ? std::to_string(row.name.size()) + " characters" : row.name);
    LONG loaded = o->LOADIMAGE(window.get(), row.name, 1);
    EXPECT_EQ(loaded == 1, row.loads) << "LOADIMAGE gave " << loaded;
    if (!row.loads) {
      EXPECT_NE(loaded, 0) << "a failed open gives the host's error code";
    }
    EXPECT_EQ(o->CONVERTIMAGE(row.name, dir / "out.bmp"), row.loads ? 1 : 0);
    EXPECT_EQ(o->DISPLAYIMAGE(window.get(), row.name, 2, 0, 0), row.loads ? 1 : 0);
    EXPECT_EQ(o->DRAWIMAGE(window.get(), row.name, 3, 0, 0, 45), row.loads ? 1 : 0);
    EXPECT_EQ(o->COPYTOCLIPBOARD(row.name), row.loads ? 1 : 0);
    DeleteFileA((dir / "out.bmp").c_str());
    EXPECT_EQ(temp.files(), std::vector<std::string>{});
  }
}

TEST_F(BadArguments, CaptureRectanglesOutsideReasonWriteNothing) {
  const struct {
    LONG left, top, width, height;
    bool written;
  } rows[] = {
      {0, 0, 10, 10, true},        {-5, -5, 10, 10, true},       {0, 0, 0, 10, false},
      {0, 0, 10, 0, false},        {0, 0, -10, 10, false},       {0, 0, 10, -10, false},
      {-20, -20, -5, -5, false},   {0, 0, 100000, 100000, false}, {0x7FFFFFF0, 0x7FFFFFF0, 10, 10, true},
      {0, 0, 0x7FFFFFFF, 0x7FFFFFFF, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.left) + "," + std::to_string(r.top) + " " +
                 std::to_string(r.width) + "x" + std::to_string(r.height));
    std::string file = dir / "rect.bmp";
    o->CAPTURECLIENTRECTTOBMP(file, r.left, r.top, r.width, r.height);
    EXPECT_EQ(FileExists(file), r.written);
    if (r.written) {
      testing_support::Pixels p = testing_support::Decode(file);
      EXPECT_EQ(p.width, r.width);
      EXPECT_EQ(p.height, r.height);
    }
    DeleteFileA(file.c_str());
  }
}

// A placeable metafile whose box is width x height pixels (sides up to 65535): the engine reads
// it at that size without holding a pixel of it.
std::string MetafileOfSize(int width, int height) {
  HDC dc = CreateMetaFileA(nullptr);
  Rectangle(dc, 0, 0, 60, 40);
  HMETAFILE wmf = CloseMetaFile(dc);
  std::string records(GetMetaFileBitsEx(wmf, 0, nullptr), '\0');
  GetMetaFileBitsEx(wmf, records.size(), records.data());
  DeleteMetaFile(wmf);
  // The box's corners are signed 16-bit numbers: a side past 32767 starts at -32768.
  auto from = [](int side) { return side > 32767 ? -32768 : 0; };
  testing_support::Le header;
  header.u32(0x9AC6CDD7).u16(0);  // key, handle
  header.u16(from(width)).u16(from(height)).u16(from(width) + width).u16(from(height) + height);
  header.u16(96).u32(0);  // units an inch, reserved
  uint16_t check = 0;     // the XOR of the header's words
  for (size_t i = 0; i < header.b.size(); i += 2)
    check ^= static_cast<uint16_t>(static_cast<uint8_t>(header.b[i]) |
                                   static_cast<uint8_t>(header.b[i + 1]) << 8);
  return header.u16(check).b + records;
}

// Past the largest picture, 16000 x 16000 in a 32-bit process and 23000 x 23000 in a 64-bit
// one, every size the library would have the engine make from a caller's numbers is refused
// first, with one message: where the bytes pass the engine's 32-bit counts its own arithmetic
// wraps and the process ends inside it.
TEST_F(BadArguments, SizesPastTheLargestPictureAreRefusedWithAMessage) {
  const bool x64 = sizeof(void*) == 8;
  const LONG side = x64 ? 23000 : 16000;
  // A side of 32768 is the 16-bit "use the default" of window creation: such a control comes
  // out empty, so those rows go through the other paths only, as does the one row of the
  // largest picture's pixels (the side is past the bound).
  const struct {
    LONG width, height;
    bool control;
  } rows[] = {{32768, 32768, false}, {65535, 16385, true},   {46341, 46341, true},
              {32768, 32769, false}, {65536, 65536, true},   {100000, 100000, true},
              {side + 1, side, true},  {256000000, 1, false}};
  host::Window* w = window.get();
  const std::string out = dir / "out.png", captured = dir / "out.bmp", metafile = dir / "big.wmf";
  for (const auto& row : rows) {
    const std::string size = std::to_string(row.width) + " x " + std::to_string(row.height);
    SCOPED_TRACE(size);
    const std::vector<ShownMessage> refused{
        {"The picture would be too large: " + size +
             " pixels (at most " + (x64 ? "529,000,000" : "256,000,000") +
             " pixels and 16,777,216 a side)",
         "", 0}};
    if (row.control) {
      host::AddImage(w, 9, 0, 0, row.width, row.height);
      host::PropSet(w, 0, host::prop::Pixels, 1L);
      ASSERT_EQ(host::PropNumber(w, 9, host::prop::Width), row.width);
      ASSERT_EQ(host::PropNumber(w, 9, host::prop::Height), row.height);
      host::PropSet(w, 0, host::prop::Pixels, 0L);
    }
    // A metafile's box holds sides up to 65535 only.
    const bool metafileFits = row.width <= 65535 && row.height <= 65535;
    if (metafileFits) {
      ASSERT_TRUE(testing_support::WriteFile(metafile, MetafileOfSize(row.width, row.height)));
    }
    const LONG box = o->HPICTUREBOX;
    const struct {
      const char* path;
      std::function<LONG()> run;
      bool runs = true;
    } paths[] = {
        {"orvix_convert_ex", [&] {
           return orvix_convert_ex(o.o, source.c_str(), out.c_str(), 0, row.width, row.height,
                                   ORVIX_EXACT_SIZE, nullptr);
         }},
        {"DISPLAYIMAGE", [&] { return o->DISPLAYIMAGE(w, source, 9, 0, 0); }, row.control},
        {"DRAWIMAGE", [&] { return o->DRAWIMAGE(w, source, 9, 0, 0, 0); }, row.control},
        {"DRAWIMAGE turned", [&] { return o->DRAWIMAGE(w, source, 9, 0, 0, 45); }, row.control},
        {"gray", [&] { return o->CONVERTTOGRAYSCALEIMAGE(metafile, out); }, metafileFits},
        {"capture", [&] {
           o->CAPTURECLIENTRECTTOBMP(captured, 0, 0, row.width, row.height);
           return 0L;
         }},
    };
    for (const auto& path : paths) {
      if (!path.runs) continue;
      SCOPED_TRACE(path.path);
      EXPECT_EQ(path.run(), 0);
      EXPECT_EQ(testing_support::Messages(), refused);
      testing_support::Messages().clear();
      EXPECT_FALSE(FileExists(out));
      EXPECT_FALSE(FileExists(captured));
    }
    EXPECT_EQ(o->HPICTUREBOX, box) << "no picture box was made";
    EXPECT_EQ(temp.files(), std::vector<std::string>{});
  }
}

TEST_F(BadArguments, ControlNumbersThatDoNotExistChangeNoControl) {
  host::Window* w = window.get();
  ASSERT_EQ(o->LOADIMAGE(w, source, 1), 1);
  const std::string kept = host::ControlPicture(w, 1);
  const int windows = OwnWindows();
  for (SHORT control : {SHORT{99}, SHORT{-1}, SHORT{32767}}) {
    SCOPED_TRACE(control);
    EXPECT_EQ(o->LOADIMAGE(w, source, control), 0);
    EXPECT_EQ(o->DRAWIMAGE(w, source, control, 0, 0, 45), 0);
    EXPECT_EQ(o->DISPLAYIMAGE(w, source, control, 0, 0), 0);
    EXPECT_EQ(o->CREATEPICTUREBOX(w, control, 0), 0);
    EXPECT_EQ(o->LOADIMAGEFROMCLIPBOARD(w, control), 0);
    EXPECT_EQ(o->CONVERTIMAGE(std::to_string(control), dir / "out.png"), 0);
    EXPECT_TRUE(host::ControlPicture(w, 1) == kept);
    EXPECT_EQ(OwnWindows(), windows);
  }
  EXPECT_FALSE(FileExists(dir / "out.png"));
  EXPECT_EQ(temp.files(), std::vector<std::string>{});
}

}  // namespace
