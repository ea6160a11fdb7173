// LOADIMAGE of web addresses, against a real HTTP server on the loopback address.
#include "http_server.h"  // first: its winsock2.h must come before windows.h

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <cstdlib>

#include "base/handles.h"
#include "sources/web_download.h"
#include "load_fixture.h"

using namespace load_tests;
using namespace testing_support;

namespace {

const uint32_t Red = 0xFFFF0000, Blue = 0xFF0000FF, Green = 0xFF00FF00, White = 0xFFFFFFFF;
const std::string OpenUrlFailed = "An error occurred calling InternetOpenUrl function!";

class WebLoad : public LoadTest {
 protected:
  HttpServer server_;
  Pixels first_ = Picture(9, 5, Red, Blue), second_ = Picture(6, 11, Green, White);
  std::string firstPng_ = PngBytes(first_), secondPng_ = PngBytes(second_);

  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const ShownMessage& m : Messages()) {
      texts.push_back(m.text);
      EXPECT_EQ(m.caption, "");
      EXPECT_EQ(m.icon, 0);
    }
    return texts;
  }
};

TEST_F(WebLoad, EachAddressGivesItsCleanedNameInTheTemporaryDirectory) {
  std::string longName(250, 'n');
  struct Row {
    const char* label;
    std::string target;  // as the server receives it
    std::string address; // what follows the server part
    std::string file;    // the name it gives in the temporary directory
  } rows[] = {
      {"path", "/pics/logo.png", "/pics/logo.png", "logo.png"},
      {"query", "/show.php?id=7", "/show.php?id=7", "show.php_id=7"},
      {"blank", "/my pic.jpg", "/my pic.jpg", "my_pic.jpg"},
      {"query and blanks", "/a b/my pic.png?size=big&x=a b", "/a b/my pic.png?size=big&x=a b",
       "my_pic.png_size=big&x=a_b"},
      {"escapes stay", "/odd*name.png", "/odd%2Aname.png", "odd%2Aname.png"},
      {"server part only", "/", "", "127.0.0.1_" + std::to_string(server_.port())},
      {"cut at 200", "/" + longName, "/" + longName,
       (scratch_.path() + longName).substr(0, 200).substr(scratch_.path().size())},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    server_.Serve(row.target, Body(firstPng_));
    Messages().clear();
    EXPECT_EQ(orvix_->LOADIMAGE(window_, server_.Url(row.address), Feq), 1);
    EXPECT_EQ(ReadFile(Temp(row.file)), firstPng_);
    EXPECT_TRUE(SamePicture(WindowPicture(), first_));
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_TRUE(Leftovers().empty());
    DeleteFileA(Temp(row.file).c_str());
  }
  for (const std::string& agent : server_.Agents()) EXPECT_EQ(agent, "Orvix");
}

TEST_F(WebLoad, TheTestUpperCasesAndLooksAtTheWholeName) {
  server_.Serve("/pics/logo.png", Body(firstPng_));
  std::string url = server_.Url("/pics/logo.png");  // written in lower case
  EXPECT_EQ(orvix_->LOADIMAGE(window_, url, Feq), 1);
  EXPECT_EQ(orvix_->LOADIMAGE(report_, "HtTp:" + url.substr(5), Feq), 1);
  EXPECT_TRUE(SamePicture(ReportPicture(), first_));
  EXPECT_EQ(server_.Targets().size(), 2u);
  // "HTTP:" after other text still counts: the address is handed to WinINet as it is, which
  // refuses it, and the download fails.
  EXPECT_EQ(orvix_->LOADIMAGE(window_, "see " + url, Feq), 0);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{OpenUrlFailed});
  EXPECT_TRUE(Leftovers().empty());
}

// A name that another program holds open cannot be replaced: the load fails with the file error,
// says the file is in use, keeps the file there and leaves no part of its download.
TEST_F(WebLoad, ANameHeldOpenElsewhereFailsTheLoadWithItsFileError) {
  server_.Serve("/held.png", Body(firstPng_));
  ASSERT_EQ(orvix_->LOADIMAGE(window_, server_.Url("/held.png"), Feq), 1);
  server_.Serve("/held.png", Body(secondPng_));
  {
    orvix::UniqueKernelHandle viewer = orvix::OwnedFile(CreateFileA(
        Temp("held.png").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
        nullptr));
    ASSERT_TRUE(viewer);
    EXPECT_EQ(orvix_->LOADIMAGE(window_, server_.Url("/held.png"), Feq), 5);
  }
  EXPECT_EQ(ReadFile(Temp("held.png")), firstPng_);
  EXPECT_TRUE(SamePicture(WindowPicture(), first_));
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{Temp("held.png") + ": cannot be written: in use"});
  EXPECT_TRUE(Leftovers().empty());
}

// Windows answers a request from the user's cache when it can (this Wine only writes there):
// a download writes no cache entry, so a picture replaced on the server never comes back stale.
// Each step of a redirect is a request of its own.
TEST_F(WebLoad, ADownloadLeavesNoEntryInTheCache) {
  server_.Serve("/cached.png", Body(firstPng_));
  server_.Serve("/moved.png", Status(302, "", "Location: /pics/moved-here.png\r\n"));
  server_.Serve("/pics/moved-here.png", Body(secondPng_));
  const struct {
    const char* label;
    std::string address;
    std::vector<std::string> requested;
  } rows[] = {
      {"direct", server_.Url("/cached.png"), {server_.Url("/cached.png")}},
      {"redirected", server_.Url("/moved.png"),
       {server_.Url("/moved.png"), server_.Url("/pics/moved-here.png")}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // Entries left by an earlier run on the same port.
    for (const std::string& url : row.requested) DeleteUrlCacheEntryA(url.c_str());
    ASSERT_EQ(orvix_->LOADIMAGE(window_, row.address, Feq), 1);
    for (const std::string& url : row.requested) {
      SCOPED_TRACE(url);
      DWORD size = 0;
      EXPECT_FALSE(GetUrlCacheEntryInfoA(url.c_str(), nullptr, &size));
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    }
  }
}

TEST_F(WebLoad, ASecondLoadReplacesTheFirstDownload) {
  server_.Serve("/swap.png", Body(firstPng_));
  ASSERT_EQ(orvix_->LOADIMAGE(window_, server_.Url("/swap.png"), Feq), 1);
  server_.Serve("/swap.png", Body(secondPng_));
  ASSERT_EQ(orvix_->LOADIMAGE(window_, server_.Url("/swap.png"), Feq), 1);
  EXPECT_EQ(ReadFile(Temp("swap.png")), secondPng_);
  EXPECT_TRUE(SamePicture(WindowPicture(), second_));
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(WebLoad, AFailedAnswerWritesNothingAndKeepsTheEarlierDownload) {
  const std::string half = secondPng_.substr(0, secondPng_.size() / 2);
  const std::string whole = std::to_string(secondPng_.size());
  auto Repeat = [](const std::string& s, int n) {
    std::string out;
    while (n-- > 0) out += s;
    return out;
  };
  // A body closed early whose Content-Length header is written as given.
  auto LengthHeader = [](std::string body, const std::string& length) {
    Answer a = Unmeasured(std::move(body));
    a.headers = "Content-Length: " + length + "\r\n";
    return a;
  };
  struct Row {
    const char* label;
    Answer answer;
  } rows[] = {
      {"404", Status(404, secondPng_)},
      {"500", Status(500, "trouble")},
      {"cut off", CutOff(secondPng_.substr(0, secondPng_.size() / 2),
                         static_cast<long long>(secondPng_.size()))},
      {"chunk cut", CutChunk(secondPng_.substr(0, secondPng_.size() / 2),
                             static_cast<long long>(secondPng_.size()))},
      {"no length, closed early", Unmeasured(secondPng_.substr(0, secondPng_.size() / 2))},
      {"length above 4 GiB", CutOff(secondPng_, 5ll << 30)},
      {"204", Status(204)},
      {"gzip", Status(200, secondPng_, "Content-Encoding: gzip\r\n")},
      {"gzip named late in a long header", Status(200, secondPng_, "Content-Encoding: " +
                                                  Repeat("identity, ", 250) + "gzip\r\n")},
      {"cut off, length with leading zeros", LengthHeader(half, std::string(17, '0') + whole)},
      {"cut off, length in a long header", LengthHeader(half, std::string(2100, '0') + whole)},
      {"error page with 200", Status(200, "<html><body>No such picture</body></html>")},
      // Headers of a picture over too few bytes: refused without the engine's decode.
      {"BMP cut short of its rows", Status(200, BmpBytes(first_).substr(0, 60))},
      {"PNG signature alone", Status(200, secondPng_.substr(0, 8))},
      {"redirect loop", Status(302, "", "Location: /loop\r\n")},
  };
  server_.Serve("/loop", Status(302, "", "Location: /loop\r\n"));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    server_.Serve("/flaky.png", Body(firstPng_));
    ASSERT_EQ(orvix_->LOADIMAGE(window_, server_.Url("/flaky.png"), Feq), 1);
    server_.Serve("/flaky.png", row.answer);
    Messages().clear();
    EXPECT_EQ(orvix_->LOADIMAGE(window_, server_.Url("/flaky.png"), Feq), 0);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{OpenUrlFailed});
    EXPECT_EQ(ReadFile(Temp("flaky.png")), firstPng_);
    EXPECT_TRUE(SamePicture(WindowPicture(), first_));
    // A name never downloaded before is not made either.
    server_.Serve("/fresh.png", row.answer);
    Messages().clear();
    EXPECT_EQ(orvix_->LOADIMAGE(report_, server_.Url("/fresh.png"), Feq), 0);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{OpenUrlFailed});
    EXPECT_FALSE(FileExists(Temp("fresh.png")));
    EXPECT_TRUE(Leftovers().empty());
  }
  // Each loop ends after 10 redirects: one request and ten more for each of the two loads.
  std::vector<std::string> targets = server_.Targets();
  EXPECT_EQ(std::count(targets.begin(), targets.end(), "/loop"), 20);
}

// A server that pauses for long, sends a byte now and then, or falls silent (before its
// headers, after them, or inside the body) holds the caller for about 5 seconds: no whole piece
// of 4096 bytes in that time is a failed download.
TEST_F(WebLoad, ABodyThatStallsDripsOrFallsSilentFailsWithinSeconds) {
  std::string big = BmpBytes(Picture(97, 61, Blue, Red));
  Answer pause = Body(big, 6000), drip = Body(big, 50);
  drip.piece = 1;
  struct Row {
    const char* label;
    Answer answer;
  } rows[] = {{"pause", pause},
              {"drip", drip},
              {"silent before its headers", FallsSilent(big, -2)},
              {"silent after its headers", FallsSilent(big, 0)},
              {"silent inside the body", FallsSilent(big, 5000)}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    server_.Serve("/slowly.bmp", Body(firstPng_));
    ASSERT_EQ(orvix_->LOADIMAGE(window_, server_.Url("/slowly.bmp"), Feq), 1);
    server_.Serve("/slowly.bmp", row.answer);
    Messages().clear();
    ULONGLONG start = GetTickCount64();
    EXPECT_EQ(orvix_->LOADIMAGE(window_, server_.Url("/slowly.bmp"), Feq), 0);
    ULONGLONG took = GetTickCount64() - start;
    EXPECT_GE(took, 5000u);
    EXPECT_LT(took, 8000u);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{OpenUrlFailed});
    EXPECT_EQ(ReadFile(Temp("slowly.bmp")), firstPng_);
    EXPECT_TRUE(Leftovers().empty());
  }
}

// A server that sends a piece just before each stall time-out would hold the caller for as long
// as its announced length lasts (100 MB: 32 hours). A download may take 30 s, and 1 s more for
// each 256 KiB that arrived: this drip fails after about 30 s and leaves nothing behind.
TEST_F(WebLoad, ADripJustUnderTheStallTimeOutEndsAtTheTotalBound) {
  Answer drip = CutOff(std::string(20 * 4096, 'x'), 100ll << 20);
  drip.pauseMs = 4500;
  drip.piece = 4096;
  server_.Serve("/drip.png", drip);
  ULONGLONG start = GetTickCount64();
  EXPECT_EQ(orvix_->LOADIMAGE(window_, server_.Url("/drip.png"), Feq), 0);
  ULONGLONG took = GetTickCount64() - start;
  EXPECT_GE(took, 30000u);
  EXPECT_LT(took, 40000u);  // the next piece after the bound ends it
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{OpenUrlFailed});
  EXPECT_FALSE(FileExists(Temp("drip.png")));
  EXPECT_TRUE(Leftovers().empty());
}

// The bound grows with what arrives: a download that keeps a steady pace is whole however long
// it takes (here some 35 s at about 1.3 MB/s, five times the pace asked for).
TEST_F(WebLoad, ASteadyDownloadLongerThanTheGraceIsKept) {
  Answer steady = Body(std::string(350 << 17, 's'), 100);
  steady.piece = 1 << 17;
  server_.Serve("/steady.bin", steady);
  ORVIX unbound;  // judges the body by its completeness alone: it need not be a picture
  EXPECT_EQ(unbound.LOADIMAGE(window_, server_.Url("/steady.bin"), Feq), 0);
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(ReadFile(Temp("steady.bin")), steady.body);
  EXPECT_TRUE(Leftovers().empty());
}

// A stopped process cannot remove its part of a download: the next download removes such parts
// once they have been left alone for an hour, and nothing else.
// A download's part lies beside its name in the temporary directory, reserved in the name of its
// process: the next download removes the parts of processes that no longer run, and no other.
TEST_F(WebLoad, ADownloadRemovesPartsThatAStoppedDownloadLeft) {
  const DWORD ended = EndedProcessId();
  ASSERT_NE(ended, 0u);
  const std::string me = std::to_string(GetCurrentProcessId());
  const struct {
    const char* label;
    std::string name;
    bool removed;
  } rows[] = {{"a stopped process's part", "_hv_" + std::to_string(ended) + "-3.tmp", true},
              {"a part of this process, live", "_hv_" + me + "-9000.tmp", false},
              {"a reserved name of another kind", "_hv1A2D.tmp", false},
              {"not a reserved name", "_hv_notes.tmp", false}};
  for (const auto& row : rows) ASSERT_TRUE(WriteFile(Temp(row.name), "part"));
  server_.Serve("/pics/logo.png", Body(firstPng_));
  EXPECT_EQ(orvix_->LOADIMAGE(window_, server_.Url("/pics/logo.png"), Feq), 1);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_NE(FileExists(Temp(row.name)), row.removed);
    DeleteFileA(Temp(row.name).c_str());
  }
}

// A body that never ends stops at the size of the largest picture the library makes (16000 x
// 16000 at 32 bits, 23000 x 23000 in a 64-bit process): a gigabyte or two, so only in the soak
// run.
TEST_F(WebLoad, AnEndlessBodyStopsAtTheLargestPicture) {
  if (!std::getenv("ORVIX_SOAK")) GTEST_SKIP() << "a gigabyte of body: only in the soak run";
  Answer endless = Body(std::string(1 << 20, 'x'));
  endless.endless = true;
  server_.Serve("/endless.png", endless);
  EXPECT_EQ(orvix_->LOADIMAGE(window_, server_.Url("/endless.png"), Feq), 0);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{OpenUrlFailed});
  EXPECT_FALSE(FileExists(Temp("endless.png")));
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(WebLoad, NoServerIsAFailedDownload) {
  std::string url = server_.Url("/x.png");
  HttpServer* gone = new HttpServer;  // a port that nobody listens on once it is closed
  std::string dead = gone->Url("/nobody.png");
  delete gone;
  EXPECT_EQ(orvix_->LOADIMAGE(window_, dead, Feq), 0);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{OpenUrlFailed});
  EXPECT_FALSE(FileExists(Temp("nobody.png")));
}

TEST_F(WebLoad, ARedirectIsFollowedAndSavedUnderTheAddressName) {
  server_.Serve("/moved.png", Status(302, "", "Location: /pics/real.png\r\n"));
  server_.Serve("/pics/real.png", Body(secondPng_));
  EXPECT_EQ(orvix_->LOADIMAGE(window_, server_.Url("/moved.png"), Feq), 1);
  EXPECT_EQ(ReadFile(Temp("moved.png")), secondPng_);
  EXPECT_FALSE(FileExists(Temp("real.png")));
  EXPECT_TRUE(SamePicture(WindowPicture(), second_));
  EXPECT_EQ(server_.Targets(), (std::vector<std::string>{"/moved.png", "/pics/real.png"}));
}

// A step from https down to http is refused, as WinINet refuses it when it follows redirects
// itself (this server speaks no TLS, so the step is judged on its own); others are followed.
TEST(RedirectHop, OnlyTheStepFromHttpsDownToHttpIsRefused) {
  struct Row {
    const char* from;
    const char* to;
    bool allowed;
  } rows[] = {{"https://a.example/p.png", "http://a.example/p.png", false},
              {"HTTPS://a.example/p.png", "Http://b.example:8080/q.png", false},
              {"https://a.example/p.png", "https://b.example/q.png", true},
              {"http://a.example/p.png", "https://a.example/p.png", true},
              {"http://a.example/p.png", "http://b.example/q.png", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.from) + " -> " + row.to);
    EXPECT_EQ(orvix::RedirectAllowed(row.from, row.to), row.allowed);
  }
}

// A body of several pieces, sent slowly: every piece reaches the file, in records of at most
// 4096 bytes.
TEST_F(WebLoad, ASlowBodyArrivesWholeInPiecesOf4096Bytes) {
  Pixels big = Picture(97, 61, Blue, Red);
  std::string bmp = BmpBytes(big);
  ASSERT_GT(bmp.size(), 3 * 4096u);
  server_.Serve("/slow.bmp", Body(bmp, 60));
  struct Seen {
    std::vector<std::size_t> adds;
  } seen;
  host::SetFileObserver(
      [](const char* op, const char*, std::size_t size, const char*, void* context) {
        if (std::string(op) == "ADD") static_cast<Seen*>(context)->adds.push_back(size);
      },
      &seen);
  EXPECT_EQ(orvix_->LOADIMAGE(window_, server_.Url("/slow.bmp"), Feq), 1);
  host::SetFileObserver(nullptr, nullptr);
  EXPECT_EQ(ReadFile(Temp("slow.bmp")), bmp);
  EXPECT_TRUE(SamePicture(WindowPicture(), big));
  std::size_t total = 0;
  for (std::size_t n : seen.adds) {
    EXPECT_LE(n, 4096u);
    EXPECT_GT(n, 0u);
    total += n;
  }
  EXPECT_EQ(total, bmp.size());
}

TEST_F(WebLoad, AnAddressEndingInASlashDownloadsNothing) {
  server_.Serve("/", Body(firstPng_));  // where WinINet's own clean-up of ".." may lead
  for (const char* dots : {"/pics/", "/pics/.", "/pics/..", "/pics/..."}) {
    SCOPED_TRACE(dots);
    server_.Serve(dots, Body(firstPng_));
    EXPECT_EQ(orvix_->LOADIMAGE(window_, server_.Url(dots), Feq), 2);
    EXPECT_EQ(orvix_->LOADIMAGE(report_, server_.Url(dots), Feq), 2);
  }
  EXPECT_TRUE(host::ControlPicture(window_, Feq).empty());
  std::vector<std::string> files = ListFiles(scratch_.path(), "*");
  std::erase_if(files, [](const std::string& f) { return f == "." || f == ".."; });
  EXPECT_TRUE(files.empty()) << files.front();
  EXPECT_TRUE(MessageTexts().empty());
}

// With a temporary directory of 200 characters or more, the cut at 200 would name a place
// outside it: nothing is downloaded there.
TEST_F(WebLoad, ACutThatLeavesNoNameDownloadsNothing) {
  std::string deep = scratch_.path() + std::string(210 - scratch_.path().size(), 'd');
  ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr));
  SetEnvironmentVariableA("TMP", (deep + "\\").c_str());
  server_.Serve("/pics/logo.png", Body(firstPng_));
  EXPECT_EQ(orvix_->LOADIMAGE(window_, server_.Url("/pics/logo.png"), Feq), 2);
  std::vector<std::string> files = ListFiles(scratch_.path(), "*");
  EXPECT_EQ(files.size(), 3u);  // ".", ".." and the deep folder
  EXPECT_EQ(ListFiles(deep + "\\", "*").size(), 2u);
  EXPECT_TRUE(MessageTexts().empty());
}

// The window form downloads "HTTPS:" addresses (this server speaks no TLS, so the download
// fails); the report form takes them for file names.
TEST_F(WebLoad, HttpsAddressesAreDownloadedByTheWindowFormOnly) {
  std::string https = "https://127.0.0.1:" + std::to_string(server_.port()) + "/secure.png";
  EXPECT_EQ(orvix_->LOADIMAGE(window_, https, Feq), 0);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{OpenUrlFailed});
  int attempts = server_.TlsAttempts();
  EXPECT_GE(attempts, 1);
  Messages().clear();
  EXPECT_EQ(orvix_->LOADIMAGE(report_, https, Feq), 2);
  EXPECT_EQ(orvix_->LOADIMAGE(report_, "HTTPS:" + https.substr(6), Feq), 2);
  EXPECT_EQ(server_.TlsAttempts(), attempts);
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_FALSE(FileExists(Temp("secure.png")));
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(WebLoad, AnUnboundEngineStillDownloadsAndReturns0) {
  server_.Serve("/pics/unbound.png", Body(firstPng_));
  ORVIX unbound;  // never constructed: nothing bound
  ASSERT_EQ(unbound.ENGINELOADED, 0);
  EXPECT_EQ(unbound.LOADIMAGE(window_, server_.Url("/pics/unbound.png"), Feq), 0);
  EXPECT_EQ(ReadFile(Temp("unbound.png")), firstPng_);
  EXPECT_TRUE(host::ControlPicture(window_, Feq).empty());
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_TRUE(Leftovers().empty());
  // Without the engine a download is judged by its completeness alone.
  const std::string page = "<html><body>No such picture</body></html>";
  server_.Serve("/pics/page.png", Status(200, page));
  EXPECT_EQ(unbound.LOADIMAGE(window_, server_.Url("/pics/page.png"), Feq), 0);
  EXPECT_EQ(ReadFile(Temp("page.png")), page);
  server_.Serve("/pics/cut.png", CutOff(firstPng_.substr(0, 20), 500));
  EXPECT_EQ(unbound.LOADIMAGE(window_, server_.Url("/pics/cut.png"), Feq), 0);
  EXPECT_FALSE(FileExists(Temp("cut.png")));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{OpenUrlFailed});
  EXPECT_TRUE(Leftovers().empty());
}

}  // namespace
