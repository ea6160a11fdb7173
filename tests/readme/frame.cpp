#include "frame.h"

#include <functional>
#include <string_view>

namespace {

// An image object that records every operation of the block that does not succeed (an
// operation's own calls of other operations are not counted: only what the block called).
// Success is 1, and for CREATEPICTUREBOX a box's handle.
class Checked : public ORVIX {
 public:
  std::vector<std::string> failures;

 private:
  int depth_ = 0;
  LONG Check(const char* name, const std::function<LONG()>& call) {
    ++depth_;
    LONG result = call();
    bool succeeded = std::string_view(name) == "CREATEPICTUREBOX" ? result != 0 : result == 1;
    if (--depth_ == 0 && !succeeded)
      failures.push_back(std::string(name) + " returned " + std::to_string(result));
    return result;
  }

#define CHECKED(NAME, PARAMETERS, ARGUMENTS) \
  LONG NAME PARAMETERS override { return Check(#NAME, [&] { return ORVIX::NAME ARGUMENTS; }); }
  CHECKED(CONVERTIMAGE, (host::Str s, host::Str d), (s, d))
  CHECKED(CONVERTTOGRAYSCALEIMAGE, (host::Str s, host::Str d), (s, d))
  CHECKED(COPYTOCLIPBOARD, (host::Str f), (f))
  CHECKED(CREATEPICTUREBOX, (host::Window * w, SHORT c, LONG whole), (w, c, whole))
  CHECKED(DISPLAYIMAGE, (host::Window * w, host::Str n, SHORT c, LONG whole, LONG colour),
          (w, n, c, whole, colour))
  CHECKED(DISPLAYIMAGE, (host::Window * w, host::Blob* b, SHORT c, LONG whole, LONG colour),
          (w, b, c, whole, colour))
  CHECKED(DISPLAYIMAGEASBACKGROUND, (host::Window * w, host::Str n, LONG u), (w, n, u))
  CHECKED(DRAWIMAGE, (host::Window * w, host::Str n, SHORT c, LONG whole, LONG u, LONG angle),
          (w, n, c, whole, u, angle))
  CHECKED(DRAWIMAGE, (host::Window * w, host::Blob* b, SHORT c, LONG whole, LONG u, LONG angle),
          (w, b, c, whole, u, angle))
  CHECKED(LOADIMAGE, (host::Window * w, host::Str n, SHORT c), (w, n, c))
  CHECKED(LOADIMAGE, (host::Window * w, host::Blob* b, SHORT c), (w, b, c))
  CHECKED(LOADIMAGE, (host::Report * r, host::Str n, SHORT c), (r, n, c))
  CHECKED(LOADIMAGEFROMCLIPBOARD, (host::Window * w, SHORT c), (w, c))
  CHECKED(SAVERESOURCETOFILE, (host::Str n, host::Str f, host::OptStr l), (n, f, l))
#undef CHECKED
};

}  // namespace

void Readme::SetUp() {
  char current[MAX_PATH];
  GetCurrentDirectoryA(sizeof current, current);
  previousFolder_ = current;
  ASSERT_TRUE(SetCurrentDirectoryA(folder_.path().c_str()));
  bytesOfAPngFile = testing_support::ReadFile(testing_support::FixturePath("letter_f.png"));
  ASSERT_TRUE(testing_support::WriteFile("photo.png", bytesOfAPngFile));
  ASSERT_TRUE(CreateDirectoryA("pictures", nullptr) && CreateDirectoryA("more", nullptr));
  ASSERT_TRUE(CopyFileA(testing_support::FixturePath("green_3x2.png").c_str(), "pictures\\a.png", TRUE));
  ASSERT_TRUE(CopyFileA((testing_support::ExeDir() + "tool_pictures.dll").c_str(), "pictures.dll",
                        TRUE));
  image = host::New<Checked>();
  ASSERT_TRUE(image && image->ENGINELOADED == 1);
  ASSERT_EQ(image->CONVERTIMAGE("photo.png", "photo.jpg"), 1);
  ASSERT_EQ(image->CONVERTIMAGE("photo.png", "pictures\\b.jpg"), 1);
  ASSERT_EQ(image->CONVERTIMAGE("photo.png", "more\\a.tif"), 1);

  w = host::OpenWindow("README", 10, 10, 620, 300);
  for (int control = 1; control <= 10; ++control)
    host::AddImage(w, control, 10 + (control - 1) % 5 * 120, 10 + (control - 1) / 5 * 100, 100, 80);
  ASSERT_EQ(image->LOADIMAGE(w, "photo.png", 1), 1);
  ASSERT_EQ(image->COPYTOCLIPBOARD("photo.png"), 1);
  hwnd = reinterpret_cast<HWND>(host::PropNumber(w, 0, host::prop::Handle));
  blob = host::NewBlob(bytesOfAPngFile);
  testing_support::Messages().clear();
}

void Readme::TearDown() {
  // A C block may have routed the messages elsewhere: the recorder takes them again.
  host::SetMessageSink(
      [](const char* text, const char* caption, long icon, void*) {
        testing_support::Messages().push_back({text, caption, icon});
      },
      nullptr);
  EXPECT_EQ(testing_support::Messages(), std::vector<testing_support::ShownMessage>{});
  if (auto* checked = static_cast<Checked*>(image)) {
    EXPECT_EQ(checked->failures, std::vector<std::string>{});
  }
  host::Dispose(image);
  host::DisposeBlob(blob);
  host::CloseWindow(w);
  SetCurrentDirectoryA(previousFolder_.c_str());
}

std::string Readme::WebAddress(const std::string& name) {
  server_.Serve("/" + name, load_tests::Body(bytesOfAPngFile));
  return server_.Url("/" + name);
}
