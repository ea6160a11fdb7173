// LOADIMAGE of picture files into image controls of windows and reports.
#include "load_fixture.h"

using namespace load_tests;
using namespace testing_support;

namespace {

const uint32_t Red = 0xFFFF0000, Blue = 0xFF0000FF, Green = 0xFF00FF00, Black = 0xFF000000;

class FileLoad : public LoadTest {
 protected:
  // Both forms through one signature, for tables.
  LONG Load(bool report, const std::string& name) {
    return report ? orvix_->LOADIMAGE(report_, name, Feq)
                  : orvix_->LOADIMAGE(window_, name, Feq);
  }
  Pixels Shown(bool report) const { return report ? ReportPicture() : WindowPicture(); }
};

TEST_F(FileLoad, BothFormsPutThePictureIntoTheControlAsBmp) {
  for (bool report : {false, true}) {
    SCOPED_TRACE(report ? "report" : "window");
    // The name goes to the conversion as it is given, trailing blanks included.
    EXPECT_EQ(Load(report, FixturePath("letter_f.png") + "   "), 1);
    std::string bytes = report ? host::ControlPicture(report_, Feq)
                               : host::ControlPicture(window_, Feq);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_TRUE(SamePicture(Shown(report), LetterF()));
    EXPECT_TRUE(Leftovers().empty());
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(FileLoad, NoPictureGivesTheCodeForAMissingFileAndKeepsTheControlsPicture) {
  WriteFile(Temp("not_a_picture.png"), "this is text, not a picture");
  WriteFile(Temp("empty.png"), "");
  struct Row {
    const char* label;
    std::string name;
  } rows[] = {
      {"empty name", ""},
      {"blank name", "     "},
      {"missing file", Temp("missing.png")},
      {"undecodable file", Temp("not_a_picture.png")},
      {"empty file", Temp("empty.png")},
  };
  for (bool report : {false, true}) {
    ASSERT_EQ(Load(report, FixturePath("green_3x2.png")), 1);
    Pixels before = Shown(report);
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.label) + (report ? " (report)" : " (window)"));
      EXPECT_EQ(Load(report, row.name), 2);
      EXPECT_TRUE(SamePicture(Shown(report), before));
      EXPECT_TRUE(Leftovers().empty());
    }
  }
}

TEST_F(FileLoad, AnUnboundEngineReturns0AndTouchesNothing) {
  ORVIX unbound;
  EXPECT_EQ(unbound.LOADIMAGE(window_, FixturePath("letter_f.png"), Feq), 0);
  EXPECT_EQ(unbound.LOADIMAGE(report_, FixturePath("letter_f.png"), Feq), 0);
  EXPECT_TRUE(host::ControlPicture(window_, Feq).empty());
  EXPECT_TRUE(host::ControlPicture(report_, Feq).empty());
  EXPECT_TRUE(Leftovers().empty());
}

// A derived class's conversion is the one used; it receives the source as given and a dated
// name in the temporary directory.
class OwnConversion : public ORVIX {
 public:
  std::vector<std::pair<std::string, std::string>> calls;
  LONG CONVERTIMAGE(host::Str source, host::Str destination) override {
    calls.emplace_back(std::string(source.view()), std::string(destination.view()));
    return ORVIX::CONVERTIMAGE(FixturePath("green_3x2.png"), destination);
  }
};

TEST_F(FileLoad, TheObjectsOwnConversionMakesTheBmp) {
  OwnConversion* own = host::New<OwnConversion>();
  EXPECT_EQ(own->LOADIMAGE(window_, "anything at all  ", Feq), 1);
  ASSERT_EQ(own->calls.size(), 1u);
  EXPECT_EQ(own->calls[0].first, "anything at all  ");
  const std::string& bmp = own->calls[0].second;
  EXPECT_EQ(bmp.substr(0, scratch_.path().size()), scratch_.path());
  std::string stem = bmp.substr(scratch_.path().size());
  // Date and time of day (12 digits), "_", a number from 1 to 100, "kjj___.bmp".
  ASSERT_GT(stem.size(), 23u);
  EXPECT_EQ(stem.substr(0, 6), host::TodayD11());
  EXPECT_EQ(stem.find_first_not_of("0123456789"), 12u);
  EXPECT_EQ(stem[12], '_');
  long number = std::atol(stem.c_str() + 13);
  EXPECT_TRUE(number >= 1 && number <= 100) << number;
  EXPECT_EQ(stem.substr(13 + std::to_string(number).size()), "kjj___.bmp");
  EXPECT_TRUE(SamePicture(WindowPicture(), Decode(FixturePath("green_3x2.png"))));
  EXPECT_FALSE(FileExists(bmp));
  host::Dispose(own);
}

// A BMP that cannot be read back after it was measured (another program holds it open
// against writing): the host's code comes back and the control keeps its picture.
class HeldBmp : public ORVIX {
 public:
  HANDLE held = INVALID_HANDLE_VALUE;
  LONG CONVERTIMAGE(host::Str source, host::Str destination) override {
    LONG done = ORVIX::CONVERTIMAGE(source, destination);
    held = CreateFileA(host::Clip(destination).c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    return done;
  }
};

TEST_F(FileLoad, AFailedReadBackKeepsTheControlsPicture) {
  ASSERT_EQ(Load(false, FixturePath("green_3x2.png")), 1);
  Pixels before = WindowPicture();
  HeldBmp* held = host::New<HeldBmp>();
  EXPECT_EQ(held->LOADIMAGE(window_, FixturePath("letter_f.png"), Feq), 32);
  ASSERT_NE(held->held, INVALID_HANDLE_VALUE);
  CloseHandle(held->held);
  EXPECT_TRUE(SamePicture(WindowPicture(), before));
  EXPECT_TRUE(Leftovers().empty());
  host::Dispose(held);
}

}  // namespace
