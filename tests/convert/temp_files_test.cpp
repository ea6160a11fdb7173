// The temporary directory, reserved unique names and the dated name of the picture loaders.
#include <windows.h>

#include <algorithm>
#include <regex>
#include <set>
#include <thread>

#include "base/handles.h"
#include "core/temp_files.h"
#include "support.h"

using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::ScratchDir;

namespace {

using testing_support::TmpOverride;

// The current directory for the life of the object.
class CurrentDir {
 public:
  explicit CurrentDir(const std::string& dir) {
    char buffer[MAX_PATH];
    GetCurrentDirectoryA(sizeof buffer, buffer);
    old_ = buffer;
    SetCurrentDirectoryA(dir.c_str());
  }
  ~CurrentDir() { SetCurrentDirectoryA(old_.c_str()); }

 private:
  std::string old_;
};

// directory, YYMMDD, HHMMSS, "_", 1..100, "kjj___.bmp"
const std::regex DatedName(R"(^(\d{6})(\d{6})_([1-9]\d?|100)kjj___\.bmp$)");

std::string Escaped(const std::string& s) {
  return std::regex_replace(s, std::regex(R"([\\^$.|?*+()\[\]{}])"), R"(\$&)");
}

TEST(TempDirectory, IsWhatTheSystemReportsUpTo259Characters) {
  const struct {
    std::string tmp;
    std::string expected;
  } cases[] = {
      {"C:\\some\\where", "C:\\some\\where\\"},
      {"C:\\" + std::string(255, 'd'), "C:\\" + std::string(255, 'd') + "\\"},  // 259
      {"C:\\" + std::string(256, 'd'), ""},  // would need 260 characters
      {"C:\\" + std::string(300, 'd'), ""},
  };
  for (const auto& c : cases) {
    TmpOverride tmp(c.tmp);
    EXPECT_EQ(orvix::TEMPDIRECTORY(), c.expected) << c.tmp.size() << " characters";
  }
}

TEST(UniqueTempName, ReservesAnEmptyFileUnderTheFirstThreeCharactersOfThePrefix) {
  ScratchDir dir;
  const struct {
    const char* prefix;
    std::string directory;
    const char* stem;  // "" when the reservation must fail
  } cases[] = {
      {"_hv_", dir.path(), "_hv"},
      {"ab   ", dir.path() + "   ", "ab"},  // blanks of both are removed
      {"", dir.path(), ""},
      {"_hv_", dir.path() + "missing\\", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("prefix \"") + c.prefix + "\" in " + c.directory);
    std::string name = orvix::UNIQUETEMPNAME(c.prefix, c.directory);
    if (!c.stem) {
      EXPECT_EQ(name, "");
      continue;
    }
    EXPECT_TRUE(std::regex_match(
        name, std::regex("^" + Escaped(dir.path() + c.stem) + "[0-9A-Fa-f]{1,4}\\.tmp$")))
        << name;
    EXPECT_TRUE(FileExists(name));
    EXPECT_EQ(ReadFile(name), "");
  }
  // Each call reserves a name of its own.
  std::string a = orvix::UNIQUETEMPNAME("_hv_", dir.path());
  std::string b = orvix::UNIQUETEMPNAME("_hv_", dir.path());
  EXPECT_NE(a, b);
}

TEST(UniqueTempName, TheLibraryReservesInTheTemporaryDirectory) {
  ScratchDir dir;
  TmpOverride tmp(dir.path());
  std::string name = orvix::ReserveTempName();
  EXPECT_EQ(name.rfind(dir.path() + "_hv", 0), 0u) << name;
  EXPECT_TRUE(FileExists(name));
}

// GetTempFileName takes a folder of at most MAX_PATH - 14 = 246 characters; past it Windows
// fails, where Wine makes a file whose name it cannot hand back whole. Every way to a temporary
// name refuses a folder that leaves its name no room, says so, and leaves nothing there.
TEST(TempNames, AFolderThatLeavesNoRoomIsRefusedWithAMessageAndLeftEmpty) {
  ScratchDir dir;
  // The system's names hold its number in 1 to 4 hexadecimal digits, unpadded: a typed name
  // in a folder of 246 characters has 258 to 261, so there it is given just when it fits.
  enum Takes { No, Yes, IfItFits };
  const struct {
    size_t length;  // of the temporary directory, its final backslash included
    bool reserved;
    Takes typed;
    bool dated;  // which names it still takes
  } cases[] = {
      {230, true, Yes, true},
      {246, true, IfItFits, false},  // the dated name takes the full path past 259
      {247, false, No, false},
      {252, false, No, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " characters");
    const std::string folder = dir.path() + std::string(c.length - dir.path().size() - 1, 't');
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    TmpOverride tmp(folder);
    ASSERT_EQ(orvix::TEMPDIRECTORY(), folder + "\\");
    testing_support::Messages().clear();
    bool typedGiven = false;
    {
      orvix::TempFile reserved(orvix::ReserveTempName());
      orvix::TypedTempFile typed = orvix::ReserveTypedTempName(".bmp");
      typedGiven = !typed.empty();
      orvix::TempFile dated(orvix::ReserveDatedTempName());
      EXPECT_EQ(!reserved.empty(), c.reserved);
      if (c.typed == IfItFits)
        EXPECT_TRUE(!typedGiven || typed.name().size() <= 259) << typed.name();
      else
        EXPECT_EQ(typedGiven, c.typed == Yes);
      EXPECT_EQ(!dated.empty(), c.dated);
      for (const std::string& name : {reserved.name(), typed.name(), dated.name()})
        EXPECT_TRUE(name.empty() || FileExists(name)) << name;
    }
    const size_t refused = !c.reserved + !typedGiven + !c.dated;
    EXPECT_EQ(testing_support::Messages().size(), refused);
    for (const auto& m : testing_support::Messages())
      EXPECT_EQ(m.text, "The temporary folder's name is too long for Windows: " + folder + "\\ (" +
                            std::to_string(c.length) + " characters)");
    EXPECT_EQ(testing_support::ListFiles(folder + "\\", "*").size(), 2u)  // "." and ".."
        << testing_support::ListFiles(folder + "\\", "*").back();
    RemoveDirectoryA(folder.c_str());
  }
}

TEST(DatedTempName, IsDirectoryDateTimeNumberAndEndingAndExists) {
  ScratchDir dir;
  TmpOverride tmp(dir.path());
  std::string before = host::TodayD11() + host::NowT5();
  std::string name = orvix::ReserveDatedTempName();
  std::string after = host::TodayD11() + host::NowT5();
  ASSERT_EQ(name.rfind(dir.path(), 0), 0u) << name;
  std::smatch m;
  std::string rest = name.substr(dir.path().size());
  ASSERT_TRUE(std::regex_match(rest, m, DatedName)) << rest;
  std::string stamp = m[1].str() + m[2].str();
  EXPECT_TRUE(stamp == before || stamp == after) << stamp;
  EXPECT_TRUE(FileExists(name));
  EXPECT_EQ(ReadFile(name), "");
}

TEST(DatedTempName, WithoutATemporaryDirectoryIsABareNameInTheCurrentDirectory) {
  ScratchDir dir;
  CurrentDir here(dir.path());
  TmpOverride tmp("C:\\" + std::string(256, 't'));
  std::string name = orvix::ReserveDatedTempName();
  EXPECT_TRUE(std::regex_match(name, DatedName)) << name;
  EXPECT_TRUE(FileExists(dir / name));
}

TEST(DatedTempName, ATakenNameMakesItDrawAnotherNumber) {
  ScratchDir dir;
  TmpOverride tmp(dir.path());
  // Every number but 57 is taken for this second and the next two.
  SYSTEMTIME now;
  GetLocalTime(&now);
  FILETIME ft;
  SystemTimeToFileTime(&now, &ft);
  std::set<std::string> stamps;
  for (int s = 0; s < 3; ++s) {
    ULARGE_INTEGER t{{ft.dwLowDateTime, ft.dwHighDateTime}};
    t.QuadPart += s * 10000000ULL;
    FILETIME later{t.LowPart, t.HighPart};
    SYSTEMTIME st;
    FileTimeToSystemTime(&later, &st);
    char stamp[16];
    wsprintfA(stamp, "%02d%02d%02d%02d%02d%02d", st.wYear % 100, st.wMonth, st.wDay, st.wHour,
              st.wMinute, st.wSecond);
    stamps.insert(stamp);
    for (int n = 1; n <= 100; ++n) {
      if (n == 57) continue;
      ASSERT_TRUE(testing_support::WriteFile(
          dir / (stamp + ("_" + std::to_string(n)) + "kjj___.bmp"), "taken"));
    }
  }
  std::string name = orvix::ReserveDatedTempName();
  std::string rest = name.substr(std::min(name.size(), dir.path().size()));
  ASSERT_EQ(rest.size(), 12u + 13u) << name;
  EXPECT_TRUE(stamps.count(rest.substr(0, 12))) << rest;
  EXPECT_EQ(rest.substr(12), "_57kjj___.bmp");
  // The names that were taken are untouched.
  for (const std::string& stamp : stamps)
    EXPECT_EQ(ReadFile(dir / (stamp + "_56kjj___.bmp")), "taken");
}

TEST(DatedTempName, CallsOnSeveralThreadsNeverShareAName) {
  ScratchDir dir;
  TmpOverride tmp(dir.path());
  constexpr int threads = 6, calls = 12;  // 72 names: most of the numbers of one second
  std::vector<std::string> names(threads * calls);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&names, t] {
      for (int i = 0; i < calls; ++i) names[t * calls + i] = orvix::ReserveDatedTempName();
    });
  for (std::thread& w : workers) w.join();
  std::set<std::string> distinct(names.begin(), names.end());
  EXPECT_EQ(distinct.size(), names.size());
  for (const std::string& name : names) {
    EXPECT_FALSE(name.empty());
    EXPECT_TRUE(FileExists(name)) << name;
  }
}

// Windows makes no file whose full path has 260 characters or more: no name is reserved beside
// a file whose folder leaves the reserved name no room, even where the file's own name fits.
TEST(ReservedBeside, NoNamePastWhatWindowsTakes) {
  ScratchDir dir;
  // The shortest reserved name there: the number of one digit.
  const std::string shortest = "_hv_" + std::to_string(GetCurrentProcessId()) + "-1.tmp";
  const struct {
    const char* label;
    size_t shortestLength;  // of the reserved name's full path with a number of one digit
    bool reserved;
  } rows[] = {{"room for four digits", 256, true}, {"no room", 260, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string folder =
        dir.path() + std::string(row.shortestLength - shortest.size() - dir.path().size() - 1,
                                 row.reserved ? 'r' : 'n');
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    orvix::TempFile reserved = orvix::ReserveBeside(folder + "\\a.png");
    EXPECT_EQ(!reserved.empty(), row.reserved);
    EXPECT_LE(reserved.name().size(), 259u) << reserved.name();
    EXPECT_EQ(testing_support::ListFiles(folder + "\\", "*").size(), row.reserved ? 3u : 2u);
  }
}

// The id of a program that ran and ended.
TEST(ReservedBeside, NamesTheWriterAndOnlyNamesOfEndedWritersAreRemoved) {
  ScratchDir dir;
  orvix::TempFile a = orvix::ReserveBeside(dir / "picture.png");
  orvix::TempFile b = orvix::ReserveBeside(dir / "picture.png");
  const std::regex beside("_hv_" + std::to_string(GetCurrentProcessId()) + R"(-\d+\.tmp)");
  for (const orvix::TempFile* t : {&a, &b}) {
    ASSERT_EQ(t->name().substr(0, dir.path().size()), dir.path());
    EXPECT_TRUE(std::regex_match(t->name().substr(dir.path().size()), beside)) << t->name();
    EXPECT_TRUE(FileExists(t->name()) && ReadFile(t->name()).empty()) << t->name();
  }
  EXPECT_NE(a.name(), b.name());

  const DWORD ended = testing_support::EndedProcessId();
  ASSERT_NE(ended, 0u);
  FILETIME started, unused;
  ASSERT_TRUE(GetProcessTimes(GetCurrentProcess(), &started, &unused, &unused, &unused));
  const std::string me = std::to_string(GetCurrentProcessId());
  const struct {
    std::string name;
    bool removed;
    bool writtenBeforeThisProcess = false;  // by another writer of this id, since ended
  } rows[] = {
      {"_hv_" + std::to_string(ended) + "-1.tmp", true},
      {"_hv_" + me + "-900.tmp", true, true},
      {"_hv_" + me + "-901.tmp", false},  // this process may be writing it
      {"_hv_" + std::to_string(ended) + "-x.tmp", false},
      {"_hv_" + std::to_string(ended) + ".tmp", false},
      {"_hv_-1.tmp", false},
      {"_hvA1B2.tmp", false},  // a reserved name of the temporary directory's kind
      {"_hv_notes.tmp", false},
  };
  for (const auto& row : rows) {
    ASSERT_TRUE(testing_support::WriteFile(dir / row.name, "part"));
    if (row.writtenBeforeThisProcess) {
      orvix::UniqueKernelHandle file = orvix::OwnedFile(CreateFileA(
          (dir / row.name).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
      ULARGE_INTEGER earlier{{started.dwLowDateTime, started.dwHighDateTime}};
      earlier.QuadPart -= 10'000'000;  // a second
      FILETIME written{earlier.LowPart, earlier.HighPart};
      ASSERT_TRUE(file && SetFileTime(file.get(), nullptr, nullptr, &written));
    }
  }
  // A writer's file that is open still is refused by the system, whatever its name says.
  const std::string held = dir / ("_hv_" + std::to_string(ended) + "-2.tmp");
  ASSERT_TRUE(testing_support::WriteFile(held, "part"));
  orvix::UniqueKernelHandle holder = orvix::OwnedFile(
      CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder);

  // The folder as a user gives it, without the final backslash.
  std::string folder = dir.path().substr(0, dir.path().size() - 1);
  EXPECT_EQ(orvix::RemoveStaleBeside(folder), 2);
  for (const auto& row : rows) EXPECT_EQ(FileExists(dir / row.name), !row.removed) << row.name;
  EXPECT_TRUE(FileExists(held));
  EXPECT_TRUE(FileExists(a.name()) && FileExists(b.name()));
}

}  // namespace
