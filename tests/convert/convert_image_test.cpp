// Format conversion: the destination's extension picks the encoder, on the real engine.
#include "convert_fixture.h"

using namespace convert_testing;

namespace {

const ShownMessage InvalidFormat{"Invalid Format!", "", 0};

class ConvertImage : public ConvertTest {
 protected:
  void SetUp() override {
    ConvertTest::SetUp();
    source_ = scratch_ / "letter.png";
    ASSERT_TRUE(Encode(LetterF(), source_));
  }
  std::string source_;
};

TEST_F(ConvertImage, EachExtensionInAnyCaseWritesThatFormatAtTheSourcesSize) {
  const struct {
    const char* ext;
    Format format;
    bool lossless;
  } cases[] = {
      {".bMp", Format::Bmp, true},   {".Jpg", Format::Jpeg, false},
      {".jPEG", Format::Jpeg, false}, {".PnG", Format::Png, true},
      {".tIFF", Format::Tiff, true},  {".Tif", Format::Tiff, true},
      {".gIf", Format::Gif, true},  // two colours: the GIF keeps them
  };
  // Strokes five pixels wide, so that the lossy encoder keeps their colours too.
  const Pixels f = Scaled(LetterF(), 5);
  ASSERT_TRUE(Encode(f, scratch_ / "big.png"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ext);
    std::string out = scratch_ / ("out" + std::string(c.ext));
    EXPECT_EQ(o_->CONVERTIMAGE(scratch_ / "big.png", out), 1);
    EXPECT_TRUE(HasSignature(ReadFile(out), c.format)) << Name(c.format);
    Pixels back = Decode(out);
    ASSERT_EQ(back.width, f.width);
    ASSERT_EQ(back.height, f.height);
    int worst = 0, total = 0;
    for (size_t i = 0; i < f.argb.size(); ++i) {
      worst = std::max(worst, ChannelDistance(back.argb[i], f.argb[i]));
      total += ChannelDistance(back.argb[i], f.argb[i]);
    }
    if (c.lossless)
      EXPECT_EQ(worst, 0);
    else
      EXPECT_LE(total / static_cast<int>(f.argb.size()), 40) << "mean";
  }
  EXPECT_EQ(scopesOpened(), 7);
  EXPECT_EQ(Messages(), std::vector<ShownMessage>{});
}

TEST_F(ConvertImage, ExtensionIsTakenFromTheLastDotOfTheClippedName) {
  const struct {
    const char* destination;
    const char* written;  // nullptr: "Invalid Format!"
    Format format;
  } cases[] = {
      {"a.b.gif", "a.b.gif", Format::Gif},
      {"blanks.png    ", "blanks.png", Format::Png},
      {"x.jpe", nullptr, Format::Jpeg},
      {"x.png2", nullptr, Format::Png},
      {"x.dib", nullptr, Format::Bmp},
      {"x.ico", nullptr, Format::Bmp},
      {"x.", nullptr, Format::Bmp},
      {"noextension", nullptr, Format::Bmp},
      {"dir.png\\picture", nullptr, Format::Png},  // the dot is in a directory
      {"x.png.", nullptr, Format::Png},
  };
  ASSERT_TRUE(CreateDirectoryA((scratch_ / "dir.png").c_str(), nullptr));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination);
    Messages().clear();
    std::vector<std::string> before = scratchFiles();
    LONG result = o_->CONVERTIMAGE(source_, scratch_ / c.destination);
    if (c.written) {
      EXPECT_EQ(result, 1);
      EXPECT_TRUE(HasSignature(ReadFile(scratch_ / c.written), c.format));
      EXPECT_EQ(Messages(), std::vector<ShownMessage>{});
      ::DeleteFileA((scratch_ / c.written).c_str());
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(Messages(), std::vector<ShownMessage>{InvalidFormat});
    }
    EXPECT_EQ(scratchFiles(), before);
    EXPECT_EQ(testing_support::ListFiles(scratch_ / "dir.png\\", "p*"),
              std::vector<std::string>{});
  }
}

TEST_F(ConvertImage, ADestinationHoldingANulIsAnInvalidFormat) {
  using namespace std::string_literals;
  // The engine reads a name up to its NUL: none of these may give it a file in another format.
  const std::string cases[] = {"x.png\0.jpg"s, "x.png\0"s, "x\0.png"s, "x.png\0   .bmp  "s};
  for (const std::string& name : cases)
    for (bool gray : {false, true}) {
      SCOPED_TRACE(testing::Message() << (gray ? "gray " : "") << name.size() << " characters");
      Messages().clear();
      std::string destination = scratch_ / name;
      LONG result = gray ? o_->CONVERTTOGRAYSCALEIMAGE(source_, destination)
                         : o_->CONVERTIMAGE(source_, destination);
      EXPECT_EQ(result, 0);
      EXPECT_EQ(Messages(), std::vector<ShownMessage>{InvalidFormat});
      EXPECT_EQ(scratchFiles(), std::vector<std::string>{"letter.png"});
    }
}

TEST_F(ConvertImage, LosslessRoundTripKeepsEveryPixel) {
  for (const Pixels& original : {LetterF(), Pattern(47, 33)}) {
    SCOPED_TRACE(original.width);
    ASSERT_TRUE(Encode(original, scratch_ / "in.png"));
    ASSERT_EQ(o_->CONVERTIMAGE(scratch_ / "in.png", scratch_ / "mid.bmp"), 1);
    ASSERT_EQ(o_->CONVERTIMAGE(scratch_ / "mid.bmp", scratch_ / "back.png"), 1);
    Pixels back = Decode(scratch_ / "back.png");
    EXPECT_EQ(back.width, original.width);
    EXPECT_EQ(back.height, original.height);
    EXPECT_EQ(back.argb, original.argb);
  }
}

TEST_F(ConvertImage, GifOfTrueColourAndPalettePicturesHoldsThePicture) {
  ASSERT_TRUE(WriteFile(scratch_ / "indexed.bmp", LetterFIndexedBmp()));
  ASSERT_EQ(Decode(scratch_ / "indexed.bmp").argb, LetterF().argb);
  Pixels pattern = Pattern(47, 33);
  ASSERT_TRUE(Encode(pattern, scratch_ / "pattern.png"));
  const struct {
    const char* source;
    int width, height;
    bool exact;  // only red and blue: the GIF keeps the picture's own colours
  } cases[] = {
      {"letter.png", 7, 9, true},
      {"indexed.bmp", 7, 9, true},
      {"pattern.png", 47, 33, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    std::string out = scratch_ / "out.gif";
    ASSERT_EQ(o_->CONVERTIMAGE(scratch_ / c.source, out), 1);
    std::string bytes = ReadFile(out);
    EXPECT_TRUE(HasSignature(bytes, Format::Gif));
    EXPECT_GT(bytes.size(), 24u + 6u * 3u) << "a GIF without image data";
    Pixels back = Decode(out);
    ASSERT_EQ(back.width, c.width);
    ASSERT_EQ(back.height, c.height);
    if (c.exact) {
      EXPECT_EQ(back.argb, LetterF().argb);
    } else {
      // A palette chosen from the pattern's colours: 31 off at worst, measured (48 in the
      // engine's halftone palette).
      int worst = 0;
      for (size_t i = 0; i < pattern.argb.size(); ++i)
        worst = std::max(worst, ChannelDistance(back.argb[i], pattern.argb[i]));
      EXPECT_LE(worst, 36) << "worst";
    }
  }
}

TEST_F(ConvertImage, WithoutTheCloneEntryPalettePicturesStillMakeGifs) {
  auto clone = orvix::engine::table.GdipCloneBitmapAreaI;
  orvix::engine::table.GdipCloneBitmapAreaI = nullptr;
  ASSERT_TRUE(WriteFile(scratch_ / "indexed.bmp", LetterFIndexedBmp()));
  LONG result = o_->CONVERTIMAGE(scratch_ / "indexed.bmp", scratch_ / "out.gif");
  orvix::engine::table.GdipCloneBitmapAreaI = clone;
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Decode(scratch_ / "out.gif").argb, LetterF().argb);
}

TEST_F(ConvertImage, GifSourcesConvertToOtherFormats) {
  ASSERT_EQ(o_->CONVERTIMAGE(source_, scratch_ / "f.gif"), 1);
  ASSERT_EQ(o_->CONVERTIMAGE(scratch_ / "f.gif", scratch_ / "f.png"), 1);
  EXPECT_EQ(Decode(scratch_ / "f.png").argb, LetterF().argb);
}

// A full path of 260 characters or more is refused with a message, as Windows refuses it
// (Wine would write it); one of 259 is written whole.
TEST_F(ConvertImage, DestinationsThatCannotBeWrittenGiveZeroAndWriteNothing) {
  const size_t dir = scratch_.path().size();
  const auto ofLength = [&](size_t n, const char* ending) {
    return scratch_.path() + std::string(n - dir - 4, 'n') + ending;
  };
  const std::string missing = scratch_ / "missing\\out.png", fits = ofLength(259, ".png"),
                    past = ofLength(260, ".png"), beyond = ofLength(300, ".bmp");
  const std::string tooLong = ": the name is too long (its full path has ";
  const struct {
    std::string destination;
    LONG result;
    std::string message;  // empty: none
  } cases[] = {
      {missing, 0, missing + ": cannot be written: no such folder"},
      {fits, 1, ""},
      {past, 0, past + tooLong + "260 characters; Windows takes at most 259)"},
      {beyond, 0, beyond + tooLong + "300 characters; Windows takes at most 259)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.destination.size()) + " characters: " + c.destination);
    Messages().clear();
    EXPECT_EQ(o_->CONVERTIMAGE(source_, c.destination), c.result);
    std::vector<ShownMessage> shown;
    if (!c.message.empty()) shown.push_back({c.message, "", 0});
    EXPECT_EQ(Messages(), shown);
    std::vector<std::string> files = scratchFiles();
    EXPECT_EQ(files.size(), c.result ? 2u : 1u);  // the source, and what was written
    if (c.result) {
      EXPECT_EQ(Decode(c.destination).width, 7);
      ::DeleteFileA(c.destination.c_str());
    }
  }
}

// A source Windows would not open (its full path has 260 characters; Wine opens it) is refused
// with a message, as every reader of a named file refuses it, before anything is written.
TEST_F(ConvertImage, ASourceWhoseFullPathIsTooLongIsRefused) {
  const std::string folder = scratch_ / std::string(200, 'd');
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  const std::string longSource =
      folder + "\\" + std::string(260 - folder.size() - 5, 's') + ".png";
  ASSERT_EQ(longSource.size(), 260u);
  ASSERT_TRUE(CopyFileA(source_.c_str(), longSource.c_str(), FALSE));
  EXPECT_EQ(o_->CONVERTIMAGE(longSource, scratch_ / "out.png"), 0);
  EXPECT_EQ(o_->CONVERTTOGRAYSCALEIMAGE(longSource, scratch_ / "out.png"), 0);
  const ShownMessage refused{
      longSource + ": the name is too long (its full path has 260 characters; Windows takes at "
                   "most 259)",
      "", 0};
  EXPECT_EQ(Messages(), std::vector<ShownMessage>(2, refused));
  EXPECT_FALSE(testing_support::FileExists(scratch_ / "out.png"));
}

TEST_F(ConvertImage, UndecodableSourcesGiveZeroShowNothingAndWriteNothing) {
  std::string png = ReadFile(source_);
  std::string bmp = LetterFIndexedBmp();
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"text.png", "This is not a picture.\r\n"},
      {"empty.png", ""},
      {"truncated.png", png.substr(0, 40)},
      {"truncated.bmp", bmp.substr(0, 30)},
      {"picture.ppm", std::string("P6\n2 1\n255\n") + std::string("\xFF\0\0\0\0\xFF", 6)},
      {"picture.webp", std::string("RIFF\x1A\0\0\0WEBPVP8L\x0D\0\0\0\x2F\0\0\0\x10\x07\x10\x11"
                                   "\x11\x88\x88\xFE\x07\0", 38)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteFile(scratch_ / c.name, c.bytes));
    std::vector<std::string> before = scratchFiles();
    for (const char* out : {"out.bmp", "out.gif"}) {
      EXPECT_EQ(o_->CONVERTIMAGE(scratch_ / c.name, scratch_ / out), 0) << out;
      EXPECT_EQ(o_->CONVERTTOGRAYSCALEIMAGE(scratch_ / c.name, scratch_ / out), 0) << out;
    }
    EXPECT_EQ(scratchFiles(), before);
  }
  EXPECT_EQ(o_->CONVERTIMAGE(scratch_ / "missing.png", scratch_ / "out.bmp"), 0);
  EXPECT_EQ(o_->CONVERTIMAGE("", scratch_ / "out.bmp"), 0);
  EXPECT_FALSE(FileExists(scratch_ / "out.bmp"));
  EXPECT_EQ(Messages(), std::vector<ShownMessage>{});
}

TEST_F(ConvertImage, OntoItselfFailsBeforeWritingAndKeepsTheSource) {
  ASSERT_TRUE(CreateHardLinkA((scratch_ / "link.png").c_str(), source_.c_str(), nullptr));
  char here[MAX_PATH];
  GetCurrentDirectoryA(sizeof here, here);
  SetCurrentDirectoryA(scratch_.path().c_str());
  const std::string original = ReadFile(source_);
  const std::string name = scratch_.path() + "letter";
  const struct {
    std::string destination;
  } cases[] = {
      {source_},
      {name + ".PNG"},
      {scratch_.path() + ".\\letter.png"},
      {scratch_.path() + "sub\\..\\letter.png   "},
      {"letter.png"},
      {scratch_ / "link.png"},
  };
  ASSERT_TRUE(CreateDirectoryA((scratch_ / "sub").c_str(), nullptr));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination);
    EXPECT_EQ(o_->CONVERTIMAGE(source_, c.destination), 0);
    EXPECT_EQ(o_->CONVERTTOGRAYSCALEIMAGE(source_, c.destination), 0);
    EXPECT_EQ(ReadFile(source_), original);
  }
  // Another file of the same folder is a destination as any other, even one that shows the
  // source's size, times and attributes.
  EXPECT_EQ(o_->CONVERTIMAGE(source_, "copy.png"), 1);
  ASSERT_TRUE(CopyFileA(source_.c_str(), "twin.png", FALSE));
  {
    WIN32_FILE_ATTRIBUTE_DATA seen;
    ASSERT_TRUE(GetFileAttributesExA(source_.c_str(), GetFileExInfoStandard, &seen));
    HANDLE twin = CreateFileA("twin.png", FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    ASSERT_NE(twin, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(SetFileTime(twin, &seen.ftCreationTime, &seen.ftLastAccessTime,
                            &seen.ftLastWriteTime));
    CloseHandle(twin);
    ASSERT_TRUE(SetFileAttributesA("twin.png", seen.dwFileAttributes));
  }
  EXPECT_EQ(o_->CONVERTIMAGE(source_, "twin.png"), 1);
  SetCurrentDirectoryA(here);
  EXPECT_EQ(Decode(scratch_ / "copy.png").argb, LetterF().argb);
  EXPECT_EQ(Decode(scratch_ / "twin.png").argb, LetterF().argb);
  EXPECT_EQ(Messages(), std::vector<ShownMessage>{});
}

// Records, when the encoder is looked up, which staged copies exist: the lookup comes between
// the staging and the load, and goes through the object.
struct StagingSpy : ORVIX {
  std::string tempDir;
  std::vector<std::string> seen;
  int lookups = 0;
  void GETENCODERCLSID(host::Str mime, ORVIX_GUID* clsid) override {
    ++lookups;
    seen = testing_support::ListFiles(tempDir, "_hv*.tmp");
    ORVIX::GETENCODERCLSID(mime, clsid);
  }
};

TEST_F(ConvertImage, AControlsPictureIsConvertedThroughAStagedCopy) {
  ControlWindow window;
  host::AddImage(window.get(), 3, 0, 0, 50, 50);
  host::AddImage(window.get(), 4, 60, 0, 50, 50);  // no picture
  host::AddImage(window.get(), 5, 0, 60, 50, 50);
  host::PropSet(window.get(), 3, host::prop::PictureBytes, ReadFile(source_));
  Pixels green = testing_support::Decode(testing_support::FixturePath("green_3x2.png"));
  ASSERT_EQ(green.width, 3);
  host::PropSet(window.get(), 5, host::prop::FileName,
                testing_support::FixturePath("green_3x2.png"));
  // Files named "0" and "-3" in the current directory: such sources are names, not controls.
  ASSERT_TRUE(WriteFile(scratch_ / "0", ReadFile(testing_support::FixturePath("green_3x2.png"))));
  ASSERT_TRUE(WriteFile(scratch_ / "-3", ReadFile(testing_support::FixturePath("green_3x2.png"))));
  char here[MAX_PATH];
  GetCurrentDirectoryA(sizeof here, here);
  SetCurrentDirectoryA(scratch_.path().c_str());

  StagingSpy* spy = host::New<StagingSpy>();
  spy->tempDir = tempDir();
  CountScopes();
  const struct {
    const char* source;
    LONG result;
    int width;  // of what was written; 0: nothing
    bool staged;
  } cases[] = {
      {"3", 1, 7, true},     {"3   ", 1, 7, true}, {"5", 1, 3, true},
      {"4", 0, 0, true},     {"0", 1, 3, false},   {"-3", 1, 3, false},
      {"65539", 1, 7, true},  // kept to 16 bits: control 3
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    for (bool gray : {false, true}) {
      spy->seen.clear();
      std::string out = scratch_ / "out.bmp";
      LONG result = gray ? spy->CONVERTTOGRAYSCALEIMAGE(c.source, out)
                         : spy->CONVERTIMAGE(c.source, out);
      EXPECT_EQ(result, c.result) << (gray ? "gray" : "colour");
      EXPECT_EQ(Decode(out).width, c.width);
      EXPECT_EQ(spy->seen.size(), c.staged ? 1u : 0u);
      EXPECT_EQ(stagedFiles(), std::vector<std::string>{});
      ::DeleteFileA(out.c_str());
    }
  }
  EXPECT_EQ(spy->lookups, static_cast<int>(std::size(cases)) * 2);
  EXPECT_EQ(scopesOpened(), static_cast<int>(std::size(cases)) * 2);
  SetCurrentDirectoryA(here);
  host::Dispose(spy);
  EXPECT_EQ(Messages(), std::vector<ShownMessage>{});
}

TEST_F(ConvertImage, AControlSourceWithAnInvalidFormatRemovesItsStagedCopy) {
  ControlWindow window;
  host::AddImage(window.get(), 3, 0, 0, 50, 50);
  host::PropSet(window.get(), 3, host::prop::PictureBytes, ReadFile(source_));
  EXPECT_EQ(o_->CONVERTIMAGE("3", scratch_ / "out.xyz"), 0);
  EXPECT_EQ(o_->CONVERTTOGRAYSCALEIMAGE("3", scratch_ / "out.xyz"), 0);
  EXPECT_EQ(Messages(), (std::vector<ShownMessage>{InvalidFormat, InvalidFormat}));
  EXPECT_EQ(scratchFiles(), std::vector<std::string>{"letter.png"});
}

TEST(ConvertUnbound, AnUnboundObjectDoesNothing) {
  testing_support::ScratchDir scratch;
  ASSERT_TRUE(Encode(LetterF(), scratch / "in.png"));
  Messages().clear();
  ORVIX o;
  EXPECT_EQ(o.ENGINELOADED, 0);
  EXPECT_EQ(o.CONVERTIMAGE(scratch / "in.png", scratch / "out.png"), 0);
  EXPECT_EQ(o.CONVERTTOGRAYSCALEIMAGE(scratch / "in.png", scratch / "out.png"), 0);
  EXPECT_EQ(o.CONVERTIMAGE(scratch / "in.png", scratch / "out.bad"), 0);
  EXPECT_FALSE(FileExists(scratch / "out.png"));
  EXPECT_EQ(Messages(), std::vector<ShownMessage>{});
}

}  // namespace
