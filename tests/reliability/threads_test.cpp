// Eight threads at once, each with its own object, window, controls, BLOB and files, doing
// mixed operations: every result is the thread's own picture and no intermediate file stays.
#include <atomic>
#include <thread>

#include "reliability.h"

using namespace reliability;
using testing_support::Pixels;
using testing_support::ScratchDir;

namespace {

struct Own {
  std::string png, jpg, out;
  Pixels pixels;  // of a size no other thread has
  ORVIX* o = nullptr;
  host::Blob* blob = nullptr;
  std::vector<std::string> errors;  // gtest assertions stay on the main thread
};

void Work(Own& own, int operations) {
  host::Window* window = host::OpenWindow("Thread", 0, 0, 160, 120, host::Frame::Popup);
  host::AddImage(window, 1, 0, 0, 40, 30);
  host::AddImage(window, 2, 50, 0, 40, 30);
  host::AddImage(window, 3, 100, 0, 20, 20);
  auto fail = [&](int i, const std::string& what) {
    own.errors.push_back("operation " + std::to_string(i) + ": " + what);
  };
  // The size tells whose picture it is; a lossless round trip must also keep every pixel.
  auto mine = [&](const Pixels& p, bool exact) {
    return p.width == own.pixels.width && p.height == own.pixels.height &&
           (!exact || p.argb == own.pixels.argb);
  };
  for (int i = 0; i < operations && own.errors.size() < 5; ++i) {
    switch (i % 5) {
      case 0:
        if (own.o->CONVERTIMAGE(own.png, own.out + ".bmp") != 1) fail(i, "CONVERTIMAGE");
        else if (!mine(testing_support::Decode(own.out + ".bmp"), true)) fail(i, "converted picture");
        break;
      case 1:
        if (own.o->LOADIMAGE(window, own.png, 1) != 1) fail(i, "LOADIMAGE");
        else if (!mine(testing_support::DecodeBytes(host::ControlPicture(window, 1)), true))
          fail(i, "loaded picture");
        break;
      case 2:
        if (own.o->LOADIMAGE(window, own.blob, 2) != 1) fail(i, "LOADIMAGE of a BLOB");
        else if (!mine(testing_support::DecodeBytes(host::ControlPicture(window, 2)), true))
          fail(i, "BLOB picture");
        break;
      case 3:
        if (own.o->CONVERTTOGRAYSCALEIMAGE(own.jpg, own.out + ".png") != 1) fail(i, "gray");
        else if (!mine(testing_support::Decode(own.out + ".png"), false)) fail(i, "gray picture");
        break;
      case 4:
        if (own.o->DISPLAYIMAGE(window, own.png, 3, 0, 0) != 1) fail(i, "DISPLAYIMAGE");
        if (own.o->DRAWIMAGE(window, own.jpg, 3, 0, 0, 45) != 1) fail(i, "DRAWIMAGE");
        break;
    }
    host::Pump();
  }
  host::CloseWindow(window);
  host::ThreadEnded();
}

TEST(Threads, EachThreadGetsItsOwnPicturesAndLeavesNoFile) {
  constexpr int Threads = 8;
  const int operations = Repetitions(25, 200);
  ScratchDir dir;
  OwnTempDir temp;
  std::vector<Own> own(Threads);
  for (int t = 0; t < Threads; ++t) {
    Own& w = own[t];
    std::string stem = dir / ("thread" + std::to_string(t));
    w.png = stem + ".png", w.jpg = stem + ".jpg", w.out = stem + "_out";
    w.pixels = Pattern(17 + t, 11 + 2 * t);
    ASSERT_TRUE(testing_support::Encode(w.pixels, w.png));
    ASSERT_TRUE(testing_support::Encode(w.pixels, w.jpg));
    w.blob = host::NewBlob(testing_support::ReadFile(w.png));
  }
  // Each thread constructs its object while others already work through the engine table.
  std::vector<std::thread> threads;
  for (Own& w : own)
    threads.emplace_back([&w, operations] {
      w.o = host::New<ORVIX>();
      Work(w, operations);
    });
  for (auto& t : threads) t.join();
  for (int t = 0; t < Threads; ++t) {
    ASSERT_EQ(own[t].o->ENGINELOADED, 1) << "thread " << t;
    EXPECT_EQ(own[t].errors, std::vector<std::string>{}) << "thread " << t;
    host::Dispose(own[t].o);
    host::DisposeBlob(own[t].blob);
  }
  EXPECT_EQ(temp.files(), std::vector<std::string>{});
  EXPECT_EQ(testing_support::Messages(), std::vector<testing_support::ShownMessage>{});
}

}  // namespace
