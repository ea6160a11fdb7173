// No exception leaves either DLL. Each module has its own C++ run time, so one that got out
// would end the process. Every export is called while memory has run out, which makes the C++
// code inside it throw (or the engine refuse): it gives its failure value, the process lives
// on, and once memory is back the same call works.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "capi/orvix_c.h"
#include "reliability.h"
#include "run_tool.h"

namespace {

using reliability::Orvix;
using reliability::OwnTempDir;
using testing_support::FileExists;

// Memory runs out for the life of the object: every free range of the address space is
// reserved, so that no heap can grow, and the free blocks of the C run time's heap and of the
// process's heap (the engine's) are taken down to Crumbs bytes, so that any allocation larger
// than that fails. (Crumbs are left because a module's C++ run time makes what it needs to
// throw from the heap at first use: a thread's exception state (the tests' first exceptions,
// with memory, make it; SetUp makes this program's), and the lock of the store that exception
// objects come from when the heap refuses them. With no block for the state the run time ends
// the process; with none for the lock, taking it throws again and again until the stack
// overflows.)
// Meanwhile only the last message's text is kept, in place: the recorder would need memory.
class NoMemory {
 public:
  static constexpr std::size_t Crumbs = 4096;
  NoMemory() {
    shown[0] = '\0';
    host::SetMessageSink(Keep, nullptr);
    for (SIZE_T size = SIZE_T(1) << 30; size >= 64 * 1024; size /= 2)
      while (reservations_ < std::size(reserved) &&
             (reserved[reservations_] = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS)))
        ++reservations_;
    for (std::size_t size = 256 * 1024; size >= Crumbs; size -= size > 16384 ? 4096 : 256) {
      while (blocks_ < std::size(taken) && (taken[blocks_] = std::malloc(size))) ++blocks_;
      while (systemBlocks_ < std::size(system) &&
             (system[systemBlocks_] = HeapAlloc(GetProcessHeap(), 0, size)))
        ++systemBlocks_;
    }
  }
  ~NoMemory() {
    while (blocks_) std::free(taken[--blocks_]);
    while (systemBlocks_) HeapFree(GetProcessHeap(), 0, system[--systemBlocks_]);
    while (reservations_) VirtualFree(reserved[--reservations_], 0, MEM_RELEASE);
    testing_support::RecordMessages();
  }
  NoMemory(const NoMemory&) = delete;
  NoMemory& operator=(const NoMemory&) = delete;
  // The text of the last message shown meanwhile ("" for none).
  static const char* LastMessage() { return shown; }
  // The drain worked: no block above the crumbs can be had.
  static bool Exhausted() {
    void* p = std::malloc(Crumbs + 1);
    std::free(p);
    return p == nullptr;
  }

 private:
  static inline void* reserved[1 << 16];
  static inline void* taken[1 << 20];
  static inline void* system[1 << 20];
  static inline char shown[256];
  static void Keep(const char* text, const char*, long, void*) {
    std::strncpy(shown, text, sizeof shown - 1);
  }
  std::size_t reservations_ = 0, blocks_ = 0, systemBlocks_ = 0;
};

// Texts longer than any string keeps in place, so that copying one needs memory.
const std::string Long(4 * NoMemory::Crumbs, 'x');
struct Big {
  char bytes[4 * NoMemory::Crumbs];
};

// Memory runs out above by reserving all the address space there is: 4 GB at most for an x86
// process. An x64 process has some 128 TB, more than 64-bit Wine can reserve (it keeps a byte
// for each page of a reservation: 32 GB for them all), so the x64 build runs these tests with
// the address space limited to ORVIX_ADDRESS_LIMIT_GB (wine_with_address_limit.sh); there
// Wine's reservations fail at that bound, as the system's do where memory runs out.

// The limit of an x64 process's address space, in bytes (0: none was given).
SIZE_T AddressLimit() {
  const char* gb = std::getenv("ORVIX_ADDRESS_LIMIT_GB");
  return gb ? SIZE_T(std::strtoull(gb, nullptr, 10)) << 30 : 0;
}

// The address space ends where it is said to: on x64, reserving all of the limit at once fails.
// (Without the limit, an x64 process would go on reserving far past the machine's memory.)
testing::AssertionResult MemoryCanRunOut() {
  if (sizeof(void*) == 4) return testing::AssertionSuccess();
  SIZE_T limit = AddressLimit();
  void* all = limit ? VirtualAlloc(nullptr, limit, MEM_RESERVE, PAGE_NOACCESS) : nullptr;
  if (all) VirtualFree(all, 0, MEM_RELEASE);
  if (limit && !all) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "x64: the address space has no limit; run under wine_with_address_limit.sh";
}

class Exports : public ::testing::Test {
 protected:
  OwnTempDir temp;
  Orvix image;
  reliability::Window window;
  void* flat = orvix_create();
  std::string png = testing_support::FixturePath("letter_f.png");
  std::string large;  // a picture the engine needs far more than the crumbs for
  std::string bmpBytes;
  host::Blob* blob = nullptr;
  host::Report* report = host::OpenReport();

  void SetUp() override {
    ASSERT_TRUE(MemoryCanRunOut());
    // This program's own `new (std::nothrow)` (host::New) throws inside when memory is gone,
    // and a module's first throw on a thread needs heap for the thread's exception state: it
    // is made here, while there is memory, whatever ran before in this process.
    try {
      throw 0;
    } catch (int) {
    }
    ASSERT_TRUE(image->ENGINELOADED);
    ASSERT_TRUE(orvix_engine_loaded(flat));
    // Larger than the crumbs that are left when memory runs out.
    ASSERT_TRUE(testing_support::Encode(reliability::Pattern(41, 37), temp / "f.bmp"));
    bmpBytes = testing_support::ReadFile(temp / "f.bmp");
    large = temp / "large.png";
    ASSERT_TRUE(testing_support::Encode(reliability::Pattern(301, 203), large));
    blob = host::NewBlob(testing_support::ReadFile(large));
    host::AddImage(report, 1);
  }
  void TearDown() override {
    orvix_destroy(flat);
    host::DisposeBlob(blob);
    host::CloseReport(report);
  }
  // A name in the test's folder that is new for every call.
  std::string Fresh(const char* extension) {
    return temp / ("out" + std::to_string(++count) + extension);
  }
  int count = 0;
};

struct Row {
  const char* name;
  long failure;                // without memory
  std::function<long()> call;  // made before memory goes: calling it needs none of its own
  long success;                // the same call with memory, before and after
  long code = 8;               // the host's ErrorCode() without memory (-1: not looked at)
  const char* message = nullptr;  // the last message shown without memory (nullptr: not looked at)
};
// A failure value for calls whose outcome without memory depends on what the crumbs allow: an
// answer either way, and never anything else.
constexpr long Either = -1;
// A failure value for LOADIMAGE: any of its failures (0, or the host's code for what failed).
constexpr long NotLoaded = -2;
// What the clipboard copies say when the picture cannot be loaded.
constexpr const char* NotLoadedMessage = "There was an error while loading the bitmap";

void Check(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    // First with memory, as a program would have run before memory ran out.
    EXPECT_EQ(row.call(), row.success) << row.name << " with memory";
    long result, code = 0;
    bool exhausted;
    std::string message;
    {
      NoMemory none;
      exhausted = NoMemory::Exhausted();
      result = row.call();
      code = host::ErrorCode();
      message = NoMemory::LastMessage();
    }
    ASSERT_TRUE(exhausted) << row.name;
    if (row.failure == Either) {
      EXPECT_TRUE(result == 0 || result == row.success) << row.name << " without memory";
    } else if (row.failure == NotLoaded) {
      EXPECT_NE(result, row.success) << row.name << " without memory";
    } else {
      EXPECT_EQ(result, row.failure) << row.name << " without memory";
    }
    if (row.code >= 0) {
      EXPECT_EQ(code, row.code) << row.name << ": the host's error code";
    }
    if (row.message) {
      EXPECT_EQ(message, row.message) << row.name << ": its message";
    }
    EXPECT_EQ(row.call(), row.success) << row.name << " with memory again";
  }
}

TEST_F(Exports, TheHostsExportsFailWithoutMemoryAndWorkAgain) {
  // Bad data first: a text said to be longer than any string can hold is refused, "" and 90.
  // (This also readies the unwinder: its first exception in a module takes a little memory.)
  EXPECT_EQ(host::Upper(host::Str(Long.data(), std::string().max_size() + 1)), "");
  EXPECT_EQ(host::ErrorCode(), 90);
  host::Window* w = window.get();
  std::string picture = bmpBytes;
  std::string path = "C:\\" + Long + "\\name.png";
  std::string zeros = std::string(Long.size(), '0') + "42";
  std::string named = temp / "named.bin";
  ASSERT_TRUE(testing_support::WriteFile(named, Long));
  host::AddImage(report, 2);
  auto fresh = [](auto call) {
    return [call] {
      host::DosFile file(Long.size());
      return call(file);
    };
  };
  std::vector<Row> rows = {
      {"Clip", 0, [&] { return long(host::Clip(Long).size()); }, long(Long.size())},
      {"Upper", 0, [&] { return long(host::Upper(Long).size()); }, long(Long.size())},
      {"NumberOf", 0, [&] { return long(host::NumberOf(zeros)); }, 42},
      {"FnSplit", 0, [&] { return long(host::FnSplit(path).dir.size()); }, long(Long.size() + 2)},
      {"OpenWindow", Either,
       [] {
         host::Window* opened = host::OpenWindow("opened", 0, 0, 50, 50, host::Frame::Popup);
         host::Window* target = host::Target();
         host::CloseWindow(opened);
         return long(opened != nullptr && target == opened);
       },
       1},
      {"AdoptWindow", Either,
       [&] {
         host::Window* adopted = host::AdoptWindow(host::PropNumber(w, 0, host::prop::Handle));
         host::CloseWindow(adopted);
         return long(adopted != nullptr);
       },
       1},
      {"AddImage(window)", Either,
       [&] {
         host::AddImage(w, 9, 0, 0, 10, 10);
         return host::PropNumber(w, 9, host::prop::Handle) != 0 ? 1L : 0L;
       },
       1},
      {"SetThreadTarget", Either,
       [&] {
         host::Window* before = host::Target();
         host::SetTarget(nullptr);
         host::SetThreadTarget(w);
         bool own = host::Target() == w;
         host::SetThreadTarget(nullptr);
         host::SetTarget(before);
         return long(own);
       },
       1},
      {"PropSet(window, picture)", 0,
       [&] {
         host::PropSet(w, 1, host::prop::PictureBytes, host::Str());
         host::PropSet(w, 1, host::prop::PictureBytes, picture);
         return host::PropAddress(w, 1, host::prop::PictureMemory) != 0 ? 1L : 0L;
       },
       1},
      {"PropSet(window, file name)", 0,
       [&] {
         host::PropSet(w, 2, host::prop::FileName, host::Str());
         host::PropSet(w, 2, host::prop::FileName, named);
         return host::PropAddress(w, 2, host::prop::PictureMemory) != 0 ? 1L : 0L;
       },
       1, -1},
      {"ControlPicture(window)", 0, [&] { return long(host::ControlPicture(w, 1).size()); },
       long(picture.size())},
      {"PropSet(report, picture)", 0,
       [&] {
         host::PropSet(report, 1, host::prop::PictureBytes, picture);
         return long(host::ControlPicture(report, 1).size());
       },
       long(picture.size())},
      {"PropSet(report, file name)", 0,
       [&] {
         host::PropSet(report, 2, host::prop::FileName, host::Str());
         host::PropSet(report, 2, host::prop::FileName, named);
         return host::NumberOf(host::PropGet(report, 2, host::prop::PictureMemory)) != 0 ? 1L : 0L;
       },
       1, -1},
      {"NewBlob", 0,
       [&] {
         host::Blob* b = host::NewBlob(Long);
         host::DisposeBlob(b);
         return long(b != nullptr);
       },
       1},
      {"SetBlob", 0,
       [&] {
         host::Blob* b = host::NewBlob("ab");
         host::SetBlob(b, Long);
         bool set = host::NumberOf(host::PropGet(b, host::prop::BlobSize)) == Long.size();
         host::DisposeBlob(b);
         return long(set);
       },
       1},
      {"DosFile::SetName, Name", 0, fresh([&](host::DosFile& f) {
         f.SetName(named);
         return long(f.Name().size());
       }),
       long(named.size())},
      {"DosFile::BUFFER", 0, fresh([](host::DosFile& f) { return long(f.BUFFER() != nullptr); }),
       1},
      {"DosFile::OPEN, BYTES, CLOSE", 0, fresh([&](host::DosFile& f) {
         f.SetName(named);
         f.OPEN(host::access::ReadOnlyDenyNone);
         LONG bytes = f.BYTES();
         f.CLOSE();
         return bytes;
       }),
       long(Long.size())},
      {"DosFile::SEND", 0,
       fresh([](host::DosFile& f) { return long(f.SEND("FILEBUFFERS=3").size()); }), 1},
      {"Queue::Add", 0,
       [] {
         host::Queue<Big> queue;
         queue.Add();
         return long(queue.Records());
       },
       1},
  };
  Check(rows);
}

// The width of the resource's picture as IMAGEHANDLEFROMRESOURCE gives it (0: none).
long ResourceWidth(ORVIX& o, const char* name) {
  auto* picture = reinterpret_cast<Gdiplus::GpImage*>(o.IMAGEHANDLEFROMRESOURCE(name));
  if (!picture) return 0;
  UINT width = 0;
  Gdiplus::DllExports::GdipGetImageWidth(picture, &width);
  Gdiplus::DllExports::GdipDisposeImage(picture);
  return long(width);
}

TEST_F(Exports, TheLibrarysOperationsAndFlatFunctionsFailWithoutMemoryAndWorkAgain) {
  host::Window* w = window.get();
  ORVIX& o = *image;
  long handle = host::PropNumber(w, 0, host::prop::Handle);
  // GETENCODERCLSID and IMAGEHANDLEFROMRESOURCE work inside their caller's engine start.
  testing_support::EngineOn engine;
  auto wrote = [&](const char* extension, auto capture) {
    return [=, this] {
      std::string file = Fresh(extension);
      capture(file);
      return long(FileExists(file));
    };
  };
  auto written = [&](const char* extension, auto convert) {
    return [=, this] { return convert(Fresh(extension)); };
  };
  // Objects of the C interface that have never copied: each call takes the next, so that the
  // clipboard's owner window is made during the call, without memory too.
  struct Flat {
    void* image = orvix_create();
    ~Flat() { orvix_destroy(image); }
  } unused[3];
  int copied = 0;
  std::vector<Row> rows = {
      {"CONSTRUCT", Either,
       [] {
         ORVIX plain;
         plain.CONSTRUCT();
         return plain.ENGINELOADED;
       },
       1},
      {"host::New<ORVIX>", Either,
       [] {
         ORVIX* made = host::New<ORVIX>();
         long bound = made ? made->ENGINELOADED : 0;
         host::Dispose(made);
         return bound;
       },
       1},
      {"CONVERTIMAGE", 0,
       written(".jpg", [&](const std::string& f) { return o.CONVERTIMAGE(large, f); }), 1},
      {"CONVERTTOGRAYSCALEIMAGE", 0,
       written(".png", [&](const std::string& f) { return o.CONVERTTOGRAYSCALEIMAGE(large, f); }),
       1},
      {"DISPLAYIMAGE(name)", 0, [&] { return o.DISPLAYIMAGE(w, large, 1, 0, 0); }, 1},
      {"DISPLAYIMAGE(blob)", 0, [&] { return o.DISPLAYIMAGE(w, blob, 1, 0, 0); }, 1},
      {"DISPLAYIMAGEASBACKGROUND", 0, [&] { return o.DISPLAYIMAGEASBACKGROUND(w, large, 0); }, 1},
      {"DRAWIMAGE(name)", 0, [&] { return o.DRAWIMAGE(w, large, 2, 0, 0, 30); }, 1},
      {"DRAWIMAGE(blob)", 0, [&] { return o.DRAWIMAGE(w, blob, 2, 0, 0, 30); }, 1},
      {"GETENCODERCLSID", Either,
       [&] {
         ORVIX_GUID clsid{};
         o.GETENCODERCLSID("image/png", &clsid);
         return long(clsid.DATA1 != 0);
       },
       1},
      // The 256 x 256 picture needs far more than the crumbs; the 7 x 9 letter may decode in
      // them, and then it is the whole letter.
      {"IMAGEHANDLEFROMRESOURCE(large)", 0, [&] { return ResourceWidth(o, "LARGE"); }, 256},
      {"IMAGEHANDLEFROMRESOURCE(letter)", Either, [&] { return ResourceWidth(o, "PICTURE"); }, 7},
      {"LOADIMAGE(window)", NotLoaded, [&] { return o.LOADIMAGE(w, large, 3); }, 1},
      {"LOADIMAGE(blob)", NotLoaded, [&] { return o.LOADIMAGE(w, blob, 3); }, 1},
      {"LOADIMAGE(report)", NotLoaded, [&] { return o.LOADIMAGE(report, large, 1); }, 1},
      // Without memory the picture cannot be loaded, and the clipboard is not touched. With
      // memory the copy gives the import below a picture to take.
      {"COPYTOCLIPBOARD", 0, [&] { return o.COPYTOCLIPBOARD(large); }, 1, -1, NotLoadedMessage},
      {"LOADIMAGEFROMCLIPBOARD", 0, [&] { return o.LOADIMAGEFROMCLIPBOARD(w, 3); }, 1},
      // The resource is the 7 x 9 letter: what it needs may fit the crumbs.
      {"SAVERESOURCETOFILE", Either,
       written(".png", [&](const std::string& f) { return o.SAVERESOURCETOFILE("PICTURE", f); }),
       1},
      {"CAPTUREWINDOWTOBMP", 0,
       wrote(".bmp", [&](const std::string& f) { o.CAPTUREWINDOWTOBMP(f); }), 1},
      {"CAPTURECLIENTTOBMP", 0,
       wrote(".bmp", [&](const std::string& f) { o.CAPTURECLIENTTOBMP(f); }), 1},
      {"CAPTURECLIENTRECTTOBMP", 0,
       wrote(".bmp", [&](const std::string& f) { o.CAPTURECLIENTRECTTOBMP(f, 1, 1, 150, 100); }),
       1},
      {"CAPTUREDESKTOPTOBMP", 0,
       wrote(".bmp", [&](const std::string& f) { o.CAPTUREDESKTOPTOBMP(f); }), 1},
      {"orvix_create", Either,
       [] {
         void* made = orvix_create();
         long bound = orvix_engine_loaded(made);
         orvix_destroy(made);
         return bound;
       },
       1},
      {"orvix_copy_to_clipboard", 0,
       [&] { return orvix_copy_to_clipboard(flat, large.c_str()); }, 1, -1, NotLoadedMessage},
      {"orvix_copy_to_clipboard (its first)", 0,
       [&] { return orvix_copy_to_clipboard(unused[copied++].image, large.c_str()); }, 1},
      {"orvix_convert", 0,
       written(".gif",
               [&](const std::string& f) { return orvix_convert(flat, large.c_str(), f.c_str()); }),
       1},
      {"orvix_convert_gray", 0,
       written(".bmp",
               [&](const std::string& f) {
                 return orvix_convert_gray(flat, large.c_str(), f.c_str());
               }),
       1},
      {"orvix_save_resource", Either,
       written(".jpg",
               [&](const std::string& f) {
                 return orvix_save_resource(flat, "PICTURE", f.c_str(), nullptr);
               }),
       1},
      {"orvix_capture_window", 0,
       wrote(".bmp", [&](const std::string& f) { orvix_capture_window(flat, handle, f.c_str()); }),
       1},
      {"orvix_capture_client", 0,
       wrote(".bmp", [&](const std::string& f) { orvix_capture_client(flat, handle, f.c_str()); }),
       1},
      {"orvix_capture_client_rect", 0,
       wrote(".bmp",
             [&](const std::string& f) {
               orvix_capture_client_rect(flat, handle, f.c_str(), 0, 0, 150, 100);
             }),
       1},
      {"orvix_capture_desktop", 0,
       wrote(".bmp", [&](const std::string& f) { orvix_capture_desktop(flat, f.c_str()); }), 1},
  };
  // Bad data first: a text of more bytes than can be copied (its pages are reserved, only the
  // last one is there: nothing before the copy reads more). The converter's copy fails inside
  // and it gives no text. (This also readies the unwinder, whose first exception in a module
  // takes a little memory that the rows below do not leave it.) On x64 the text is the largest
  // reservation the limit allows, to within 256 MB, so that no copy fits beside it.
  {
    auto reserve = [](SIZE_T n) {
      return static_cast<char*>(VirtualAlloc(nullptr, n, MEM_RESERVE, PAGE_NOACCESS));
    };
    SIZE_T size = sizeof(void*) == 8 ? AddressLimit() : SIZE_T(0x60000000);
    char* text = reserve(size);
    while (!text && sizeof(void*) == 8 && size > (SIZE_T(1) << 30))
      text = reserve(size -= SIZE_T(256) << 20);
    ASSERT_NE(text, nullptr);
    char* last = text + size - 4096;
    ASSERT_NE(VirtualAlloc(last, 4096, MEM_COMMIT, PAGE_READWRITE), nullptr);
    std::memset(last, 'x', 4096);
    WIDETEXT wide = WIDECONVERTER().STRINGTOWIDE(host::Str(text, size));
    VirtualFree(text, 0, MEM_RELEASE);
    EXPECT_EQ(wide.ADDRESS, nullptr);
    EXPECT_EQ(wide.SIZE, 0u);
  }
  for (Row& row : rows) row.code = -1;
  host::SetTarget(w);
  Check(rows);
}

// What the crumbs hold depends on the heap's layout, which the sizes of the process's
// environment and command line shift: here the rows above failed for environments of 245 to
// 287 more characters, and again 406 later. They run again in programs of their own, with the
// environment padded in steps shorter than such a stretch through more than one period, and
// the command line padded too.
TEST(ExhaustedMemory, TheRowsHoldWhateverTheSizesOfTheEnvironmentAndCommandLine) {
  ASSERT_TRUE(MemoryCanRunOut());
  char self[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  ASSERT_TRUE(n > 0 && n < sizeof self);
  struct Padding {
    std::size_t environment, commandLine;
  };
  std::vector<Padding> paddings = {{0, 150}, {0, 350}, {1500, 700}};
  for (std::size_t e = 0; e <= 440; e += 40) paddings.push_back({e, 0});
  for (const Padding& p : paddings) {
    std::string label = "environment +" + std::to_string(p.environment) + ", command line +" +
                        std::to_string(p.commandLine);
    SCOPED_TRACE(label);
    std::vector<std::string> args = {"--gtest_filter=Exports.*FailWithoutMemoryAndWorkAgain"};
    if (p.commandLine) args.push_back(std::string(p.commandLine, 'x'));
    tool_test::Outcome run = tool_test::RunProgram(
        self, args, {"ORVIX_PADDING=" + std::string(p.environment, 'x')});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("[  PASSED  ] 2 tests."), std::string::npos) << run.out;
  }
}

}  // namespace
