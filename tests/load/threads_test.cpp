// LOADIMAGE on several threads at once, each thread with its own window, report and picture,
// from a file, a BLOB and the web.
#include <atomic>
#include <thread>

#include "http_server.h"
#include "load_fixture.h"

using namespace load_tests;
using namespace testing_support;

namespace {

class Threads : public LoadTest {};

TEST_F(Threads, CallsOnSeveralThreadsEachShowTheirOwnPicture) {
  constexpr int Count = 6;
  const uint32_t colours[Count] = {0xFFFF0000, 0xFF00FF00, 0xFF000000,
                                   0xFF808000, 0xFF00C0C0, 0xFFFFFFFF};
  HttpServer server;
  std::vector<Pixels> pictures;
  std::vector<std::string> pngs;
  for (int i = 0; i < Count; ++i) {
    pictures.push_back(Picture(5 + i, 4 + i, colours[i], 0xFF0000FF));
    pngs.push_back(PngBytes(pictures.back()));
    WriteFile(Temp("file" + std::to_string(i) + ".png"), pngs.back());
    server.Serve("/web" + std::to_string(i) + ".png", Body(pngs.back()));
  }
  enum Source { File, Blob, Web, Sources };
  struct Outcome {
    LONG result[Sources][2] = {};
    bool same[Sources][2] = {};
  } outcomes[Count];

  std::atomic<int> ready = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < Count; ++i)
    threads.emplace_back([&, i] {
      host::Window* w = host::OpenWindow("thread", 20 * i, 20 * i, 200, 150);
      host::AddImage(w, Feq, 0, 0, 100, 100);
      host::Report* r = host::OpenReport();
      host::AddImage(r, Feq);
      host::Blob* blob = host::NewBlob(pngs[i]);
      std::string file = Temp("file" + std::to_string(i) + ".png");
      std::string web = server.Url("/web" + std::to_string(i) + ".png");
      ++ready;
      while (ready < Count) Sleep(1);
      auto shown = [&](int form) {
        std::string bytes = form ? host::ControlPicture(r, Feq) : host::ControlPicture(w, Feq);
        return SamePicture(DecodeBytes(bytes), pictures[i]);
      };
      for (int form = 0; form < 2; ++form) {
        Outcome& o = outcomes[i];
        auto load = [&](host::Str name) {
          return form ? orvix_->LOADIMAGE(r, name, Feq) : orvix_->LOADIMAGE(w, name, Feq);
        };
        o.result[File][form] = load(file);
        o.same[File][form] = shown(form);
        host::SetBlob(blob, pngs[i]);
        // The BLOB form has no report variant: the window's control is loaded again.
        o.result[Blob][form] = orvix_->LOADIMAGE(w, blob, Feq);
        o.same[Blob][form] = shown(0);
        o.result[Web][form] = load(web);
        o.same[Web][form] = shown(form);
      }
      host::DisposeBlob(blob);
      host::CloseReport(r);
      host::CloseWindow(w);
    });
  for (std::thread& t : threads) t.join();
  const char* names[Sources] = {"file", "blob", "web"};
  for (int i = 0; i < Count; ++i)
    for (int s = 0; s < Sources; ++s)
      for (int form = 0; form < 2; ++form) {
        SCOPED_TRACE("thread " + std::to_string(i) + " " + names[s] + (form ? " report" : " window"));
        EXPECT_EQ(outcomes[i].result[s][form], 1);
        EXPECT_TRUE(outcomes[i].same[s][form]);
      }
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(Leftovers().empty());
}

// Many threads loading one address at once: each download is its own until whole, and each
// call shows the copy it fetched, while the address's name in the temporary directory is
// replaced under it by the others.
TEST_F(Threads, OneAddressLoadedOnManyThreadsAlwaysSucceeds) {
  constexpr int Count = 16, Loads = 3;
  const Pixels picture = Picture(40, 30, 0xFF00FF00, 0xFFFF0000);
  const std::string png = PngBytes(picture);
  HttpServer server;
  server.Serve("/shared.png", Body(png));
  const std::string web = server.Url("/shared.png");
  struct Outcome {
    LONG result[Loads] = {};
    bool same[Loads] = {};
  } outcomes[Count];
  std::atomic<int> ready = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < Count; ++i)
    threads.emplace_back([&, i] {
      host::Window* w = host::OpenWindow("shared", 10 * i, 10 * i, 200, 150);
      host::AddImage(w, Feq, 0, 0, 100, 100);
      ORVIX* own = host::New<ORVIX>();
      ++ready;
      while (ready < Count) Sleep(1);
      for (int n = 0; n < Loads; ++n) {
        outcomes[i].result[n] = own->LOADIMAGE(w, web, Feq);
        outcomes[i].same[n] = SamePicture(DecodeBytes(host::ControlPicture(w, Feq)), picture);
      }
      host::Dispose(own);
      host::CloseWindow(w);
    });
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < Count; ++i)
    for (int n = 0; n < Loads; ++n) {
      SCOPED_TRACE("thread " + std::to_string(i) + " load " + std::to_string(n));
      EXPECT_EQ(outcomes[i].result[n], 1);
      EXPECT_TRUE(outcomes[i].same[n]);
    }
  EXPECT_EQ(ReadFile(Temp("shared.png")), png);
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(Leftovers().empty());
}

}  // namespace
