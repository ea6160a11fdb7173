// Resource pictures: from the program itself and from a resource library, one picture per
// switch, written to files, and released with their images.
#include "core/engine.h"
#include "display_helpers.h"

using namespace display_testing;
using testing_support::Decode;
using testing_support::FileExists;
using testing_support::Messages;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::ShownMessage;

namespace {

constexpr char Library[] = "display_resources.dll";
const std::string LongName = "N" + std::string(126, 'X');  // as long as a name may be

struct ImageSize {
  UINT width = 0, height = 0;
};
ImageSize SizeOf(host::LONG_PTR image) {
  ImageSize s;
  auto* p = reinterpret_cast<Gdiplus::GpImage*>(image);
  orvix::engine::table.GdipGetImageWidth(p, &s.width);
  orvix::engine::table.GdipGetImageHeight(p, &s.height);
  return s;
}

TEST(ResourceImage, FindsNamedNumberedLongAndLibraryPicturesForOnePictureEach) {
  Orvix o;
  orvix::engine::Scope scope;
  ASSERT_TRUE(scope.started());
  Messages().clear();
  struct Row {
    std::string name;
    host::OptStr library;
    UINT width, height;  // 0: no picture
  } rows[] = {
      {"PICTURE", host::omitted, 7, 9},
      {"picture   ", host::omitted, 7, 9},       // case and trailing blanks do not matter
      {"#5", host::omitted, 3, 2},
      {LongName + "YYYY", host::omitted, 7, 9},  // cut to 127 characters
      {"LIBPICTURE", host::OptStr(Library), 3, 2},
      {"LIBPICTURE", host::omitted, 0, 0},       // not in the program
      {"PICTURE", host::OptStr(Library), 0, 0},  // not in the library
      {"NOTAPICTURE", host::omitted, 0, 0},      // bytes that do not decode
      {"MISSING", host::omitted, 0, 0},
  };
  SetEnvironmentVariableA("ORVIX_LIBRARY_CODE_RAN", nullptr);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    o->USERESOURCE = 1;
    orvix::engine::Image image(reinterpret_cast<Gdiplus::GpImage*>(
        o->IMAGEHANDLEFROMRESOURCE(row.name, row.library)));
    EXPECT_EQ(o->USERESOURCE, 0);
    EXPECT_EQ(static_cast<bool>(image), row.width != 0);
    if (image) {
      ImageSize size = SizeOf(reinterpret_cast<host::LONG_PTR>(image.get()));
      EXPECT_EQ(size.width, row.width);
      EXPECT_EQ(size.height, row.height);
    }
  }
  EXPECT_TRUE(Messages().empty());
  // The library was read as data: its start-up code never ran (it would have refused to load).
  EXPECT_EQ(GetEnvironmentVariableA("ORVIX_LIBRARY_CODE_RAN", nullptr, 0), 0u);
  EXPECT_EQ(GetModuleHandleA(Library), nullptr);  // released again
}

TEST(ResourceImage, ALibraryThatWillNotLoadOrDoesNotFitIsNamedWhole) {
  Orvix o;
  orvix::engine::Scope scope;
  // A copy of the library under a name of 127 characters, the most that fits: one character
  // more must not be cut back to it.
  ScratchDir dir;
  std::string fits = dir.path();
  fits += std::string(127 - fits.size() - 4, 'L') + ".dll";
  ASSERT_TRUE(CopyFileA((testing_support::ExeDir() + Library).c_str(), fits.c_str(), FALSE));
  std::string longer = fits + "x";
  std::string longLibrary = std::string(140, 'L') + ".dll";
  struct Row {
    std::string library, shown;  // shown empty: the picture is found
  } rows[] = {{"missing.dll  ", "Can't load missing.dll"},
              {"", "Can't load "},
              {longLibrary, "Can't load " + longLibrary},
              {longer, "Can't load " + longer},
              {fits, ""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.library);
    Messages().clear();
    o->USERESOURCE = 1;
    orvix::engine::Image image(reinterpret_cast<Gdiplus::GpImage*>(
        o->IMAGEHANDLEFROMRESOURCE("LIBPICTURE", row.library)));
    EXPECT_EQ(image.get() != nullptr, row.shown.empty());
    EXPECT_EQ(o->USERESOURCE, 0);
    std::vector<ShownMessage> shown;
    if (!row.shown.empty()) shown.push_back({row.shown, "", 0});
    EXPECT_EQ(Messages(), shown);
  }
  ORVIX unbound;
  unbound.USERESOURCE = 1;
  Messages().clear();
  EXPECT_EQ(unbound.IMAGEHANDLEFROMRESOURCE("PICTURE", "missing.dll"), 0);
  EXPECT_EQ(unbound.USERESOURCE, 1);  // an unbound object changes nothing
  EXPECT_TRUE(Messages().empty());
}

TEST(ResourceImage, ImagesAndTheirResourceBytesGoWhenTheImagesAreDisposed) {
  Orvix o;
  orvix::engine::Scope scope;
  auto round = [&] {
    orvix::engine::Image image(
        reinterpret_cast<Gdiplus::GpImage*>(o->IMAGEHANDLEFROMRESOURCE("BIGPICTURE")));
    return SizeOf(reinterpret_cast<host::LONG_PTR>(image.get())).width;
  };
  ASSERT_EQ(round(), 256u);
  size_t before = PrivateBytes();
  for (int i = 0; i < 100; ++i) ASSERT_EQ(round(), 256u);
  // Each picture holds 192 KB of resource bytes and 256 KB of pixels: 100 left behind would
  // be over 40 MB.
  EXPECT_LT(PrivateBytes(), before + 8 * 1024 * 1024);
}

TEST(SaveResource, WritesTheFormatOfTheExtensionOrNothing) {
  ScratchDir dir;
  Orvix o;
  struct Row {
    const char* name;
    const char* file;
    host::OptStr library;
    LONG result;
    std::vector<ShownMessage> shown;
    const char* magic;  // first bytes of the file written, or nullptr: none
  } rows[] = {
      {"PICTURE", "f.jpeg", host::omitted, 1, {}, "\xFF\xD8\xFF"},
      {"PICTURE", "f.gif", host::omitted, 1, {}, "GIF8"},  // a true-colour picture as GIF
      {"#5", "g.bmp", host::omitted, 1, {}, "BM"},
      {"LIBPICTURE", "lib.png", host::OptStr(Library), 1, {}, "\x89PNG"},
      {"PICTURE", "f.txt", host::omitted, 0, {{"Invalid Format!", "", 0}}, nullptr},
      {"MISSING", "m.png", host::omitted, 0, {}, nullptr},
      {"NOTAPICTURE", "n.png", host::omitted, 0, {}, nullptr},
      // Present but blank is a library of no name, not the program.
      {"PICTURE", "blank.png", host::OptStr(""), 0, {{"Can't load ", "", 0}}, nullptr},
      {"PICTURE", "x.txt", host::OptStr("nope.dll"), 0,
       {{"Can't load nope.dll", "", 0}, {"Invalid Format!", "", 0}}, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    Messages().clear();
    o->RESOURCESDLLNAME = host::Str("left over");
    std::string file = dir / row.file;
    EXPECT_EQ(o->SAVERESOURCETOFILE(row.name, file, row.library), row.result);
    EXPECT_EQ(Messages(), row.shown);
    EXPECT_EQ(o->USERESOURCE, 0);
    EXPECT_TRUE(o->RESOURCESDLLNAME.blank());
    if (!row.magic) {
      EXPECT_FALSE(FileExists(file));
      continue;
    }
    EXPECT_EQ(ReadFile(file).rfind(row.magic, 0), 0u);
    testing_support::Pixels written = Decode(file);
    EXPECT_EQ(written.width, row.name == std::string("PICTURE") ? 7 : 3);
    // The picture came through whole, although its resource bytes were let go at once.
    if (std::string(row.file) == "g.bmp") {
      EXPECT_EQ(written.at(2, 1), 0xFF00FF00u);
    }
    if (std::string(row.file) == "f.gif") {
      EXPECT_EQ(written.at(1, 1), 0xFFFF0000u);  // image data, not an empty GIF
    }
  }
}

TEST(ResourceMode, ActsForOnePictureAndTheNextCallReadsAFile) {
  TestWindow window(300, 200);
  window.AddControl(2, 0, 0, 70, 90);
  window.AddControl(3, 100, 0, 30, 20);
  Orvix o;
  Messages().clear();
  o->USERESOURCE = 1;
  ASSERT_EQ(o->DISPLAYIMAGE(window.get(), "PICTURE", 2, 0, 0), 1);
  EXPECT_EQ(o->USERESOURCE, 0);
  Pixels f = BoxBitmap(reinterpret_cast<HWND>(o->HPICTUREBOX));
  ASSERT_EQ(f.width, 70);
  // The engine's low-quality scaling blends neighbours, and the F's strokes are one pixel
  // wide: count where red leads (12 of the 63 pixels are the F's) and look at plain blue.
  int redLeads = 0;
  for (uint32_t c : f.argb) redLeads += int(c >> 16) > int(c & 0xFF) + 64;
  EXPECT_GT(redLeads, 12 * 100 / 3);
  EXPECT_LT(redLeads, 12 * 100 * 2);
  EXPECT_TRUE(Near(f.at(55, 65), 0x0000FF));
  // Now the same name is a file's, and there is no such file.
  EXPECT_EQ(o->DISPLAYIMAGE(window.get(), "PICTURE", 2, 0, 0), 0);
  EXPECT_EQ(o->DRAWIMAGE(window.get(), "PICTURE", 2, 0, 0, 0), 0);

  o->USERESOURCE = 1;
  o->RESOURCESDLLNAME = host::Str(Library);
  ASSERT_EQ(o->DISPLAYIMAGE(window.get(), "LIBPICTURE", 3, 0, 0), 1);
  EXPECT_TRUE(o->RESOURCESDLLNAME.blank());
  EXPECT_EQ(o->USERESOURCE, 0);
  EXPECT_TRUE(Near(BoxBitmap(reinterpret_cast<HWND>(o->HPICTUREBOX)).at(15, 10), 0x00FF00));

  // A resource that is not there: nothing is made, and the switch is spent all the same.
  LONG newest = o->HPICTUREBOX;
  o->USERESOURCE = 1;
  o->RESOURCESDLLNAME = host::Str(Library);
  EXPECT_EQ(o->DRAWIMAGE(window.get(), "PICTURE", 3, 0, 0, 90), 0);
  EXPECT_EQ(o->USERESOURCE, 0);
  EXPECT_TRUE(o->RESOURCESDLLNAME.blank());
  EXPECT_EQ(o->HPICTUREBOX, newest);
  EXPECT_TRUE(Messages().empty());
}

}  // namespace
