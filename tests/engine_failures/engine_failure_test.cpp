// The library against an engine that is absent, lacks an entry point, or refuses to start.
// One scenario per program (SCENARIO_absent, SCENARIO_missing, SCENARIO_refuse).
#include <windows.h>

#include <gtest/gtest.h>

#include "core/orvix.h"

namespace {

struct Shown {
  std::string text, caption;
  long icon;
};
std::vector<Shown> shown;

void Record(const char* text, const char* caption, long icon, void*) {
  shown.push_back({text, caption, icon});
}

#if defined(SCENARIO_absent)
constexpr const char* kText = "Cannot load DLL engine!|Contact Halvern";
constexpr DWORD kError = ERROR_MOD_NOT_FOUND;
#elif defined(SCENARIO_missing)
constexpr const char* kText = "Cannot obtain function pointers";
constexpr DWORD kError = ERROR_PROC_NOT_FOUND;
#endif

// Every operation that reads or writes a picture, each on a real window, report and BLOB, with a
// picture that exists: only the engine stands in the way.
struct Operation {
  const char* name;
  LONG (*run)(ORVIX& o, host::Window* w, host::Report* r, host::Blob* b, const std::string& out);
};

const std::string picture = ORVIX_FIXTURE_PNG;

const Operation operations[] = {
    {"CONVERTIMAGE", [](ORVIX& o, auto, auto, auto, auto& out) {
       return o.CONVERTIMAGE(picture, out + ".bmp"); }},
    {"CONVERTTOGRAYSCALEIMAGE", [](ORVIX& o, auto, auto, auto, auto& out) {
       return o.CONVERTTOGRAYSCALEIMAGE(picture, out + ".png"); }},
    {"LOADIMAGE window", [](ORVIX& o, auto w, auto, auto, auto&) { return o.LOADIMAGE(w, picture, 1); }},
    {"LOADIMAGE report", [](ORVIX& o, auto, auto r, auto, auto&) { return o.LOADIMAGE(r, picture, 1); }},
    {"LOADIMAGE BLOB", [](ORVIX& o, auto w, auto, auto b, auto&) { return o.LOADIMAGE(w, b, 1); }},
    {"DISPLAYIMAGE", [](ORVIX& o, auto w, auto, auto, auto&) {
       return o.DISPLAYIMAGE(w, picture, 1, 0, 0); }},
    {"DISPLAYIMAGE BLOB", [](ORVIX& o, auto w, auto, auto b, auto&) {
       return o.DISPLAYIMAGE(w, b, 1, 0, 0); }},
    {"DISPLAYIMAGEASBACKGROUND", [](ORVIX& o, auto w, auto, auto, auto&) {
       return o.DISPLAYIMAGEASBACKGROUND(w, picture, 0); }},
    {"DRAWIMAGE", [](ORVIX& o, auto w, auto, auto, auto&) {
       return o.DRAWIMAGE(w, picture, 1, 0, 0, 45); }},
    {"DRAWIMAGE BLOB", [](ORVIX& o, auto w, auto, auto b, auto&) {
       return o.DRAWIMAGE(w, b, 1, 0, 0, 45); }},
    {"COPYTOCLIPBOARD", [](ORVIX& o, auto, auto, auto, auto&) { return o.COPYTOCLIPBOARD(picture); }},
    {"LOADIMAGEFROMCLIPBOARD", [](ORVIX& o, auto w, auto, auto, auto&) {
       return o.LOADIMAGEFROMCLIPBOARD(w, 1); }},
    {"IMAGEHANDLEFROMRESOURCE", [](ORVIX& o, auto, auto, auto, auto&) -> LONG {
       return o.IMAGEHANDLEFROMRESOURCE("PICTURE") != 0; }},
    {"SAVERESOURCETOFILE", [](ORVIX& o, auto, auto, auto, auto& out) {
       return o.SAVERESOURCETOFILE("PICTURE", out + ".png"); }},
};

// Runs every operation and gives, for each, its result and the messages it showed.
struct Outcome {
  LONG result;
  std::vector<std::string> messages;
  bool wrote;
};
std::vector<Outcome> RunAll(ORVIX& o) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  std::string out = std::string(dir) + "engine_failure_out_" + std::to_string(GetCurrentProcessId());
  host::Window* w = host::OpenWindow("Engine failure", 20, 20, 120, 90, host::Frame::Popup);
  host::AddImage(w, 1, 0, 0, 40, 30);
  host::Report* r = host::OpenReport();
  host::AddImage(r, 1);
  std::string bytes;
  if (FILE* f = fopen(picture.c_str(), "rb")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    fclose(f);
  }
  host::Blob* b = host::NewBlob(bytes);
  std::vector<Outcome> outcomes;
  for (const Operation& op : operations) {
    shown.clear();
    Outcome outcome{op.run(o, w, r, b, out), {}, false};
    for (const auto& m : shown) outcome.messages.push_back(m.text);
    for (const char* ext : {".bmp", ".png"}) {
      outcome.wrote |= DeleteFileA((out + ext).c_str()) != 0;
    }
    outcomes.push_back(outcome);
  }
  host::DisposeBlob(b);
  host::CloseReport(r);
  host::CloseWindow(w);
  shown.clear();
  return outcomes;
}

// The captures need no engine: they work on any object.
void ExpectCapturesWork(ORVIX& o) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  std::string file = std::string(dir) + "engine_failure_capture.bmp";
  host::Window* w = host::OpenWindow("Engine failure", 20, 20, 120, 90, host::Frame::Popup);
  o.CAPTURECLIENTTOBMP(file);
  host::CloseWindow(w);
  EXPECT_TRUE(DeleteFileA(file.c_str())) << "the capture wrote nothing";
}

#if defined(SCENARIO_absent) || defined(SCENARIO_missing)

// Every operation that needs the engine, on an object that did not bind it: its failure value,
// nothing written, and no message but the clipboard's, whose conversion made no bitmap.
void ExpectEveryEngineOperationFails(ORVIX& o) {
  ORVIX_GUID guid{};
  o.GETENCODERCLSID("image/png", &guid);
  EXPECT_EQ(guid.DATA1, 0u);
  std::vector<Outcome> outcomes = RunAll(o);
  for (size_t i = 0; i < outcomes.size(); ++i) {
    SCOPED_TRACE(operations[i].name);
    EXPECT_EQ(outcomes[i].result, 0);
    EXPECT_FALSE(outcomes[i].wrote);
    std::vector<std::string> expected;
    if (std::string(operations[i].name) == "COPYTOCLIPBOARD")
      expected = {"There was an error while loading the bitmap"};
    EXPECT_EQ(outcomes[i].messages, expected);
  }
  ExpectCapturesWork(o);
  shown.clear();
}

TEST(EngineFailure, ConstructionShowsExactlyOneMessageAndLeavesTheObjectUnbound) {
  shown.clear();
  ORVIX* o = host::New<ORVIX>();
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, kText);
  EXPECT_EQ(shown[0].caption, "WINDOWS API ERROR - " + std::to_string(kError));
  EXPECT_EQ(shown[0].icon, 32516);
  EXPECT_EQ(o->ENGINELOADED, 0);
  ASSERT_NE(o->GDI, nullptr);
  EXPECT_EQ(o->USEDRESOURCES, nullptr);
#if defined(SCENARIO_absent)
  EXPECT_EQ(o->GDI->ISLOADED(), 0);  // a loader holding nothing
  EXPECT_EQ(o->GDI->LASTERROR, kError);
#else
  EXPECT_EQ(o->GDI->ISLOADED(), 1);  // the library stays loaded until DESTRUCT
  EXPECT_EQ(o->GDI->LASTERROR, kError);
#endif

  shown.clear();
  ExpectEveryEngineOperationFails(*o);
  EXPECT_TRUE(shown.empty());  // nothing further is shown
  host::Dispose(o);
}

TEST(EngineFailure, ARepeatedConstructionRetriesOnlyWhenNothingIsHeld) {
  ORVIX* o = host::New<ORVIX>();
  shown.clear();
  o->CONSTRUCT();
#if defined(SCENARIO_absent)
  EXPECT_EQ(shown.size(), 1u);  // tried again, failed again
#else
  EXPECT_TRUE(shown.empty());   // the loader holds the library: nothing is done
#endif
  EXPECT_EQ(o->ENGINELOADED, 0);
  host::Dispose(o);
}

#else  // SCENARIO_refuse

TEST(EngineFailure, ARefusedStartShowsItsMessageOncePerOperation) {
  shown.clear();
  ORVIX* o = host::New<ORVIX>();
  ASSERT_TRUE(shown.empty());
  ASSERT_EQ(o->ENGINELOADED, 1);  // binding works; only starting fails
  EXPECT_EQ(o->CONVERTIMAGE("a.png", "b.bmp"), 0);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Error initializing GDI+");
  EXPECT_EQ(shown[0].caption, "");
  EXPECT_EQ(shown[0].icon, 0);
  // The object stays bound; the next operation tries again.
  EXPECT_EQ(o->CONVERTIMAGE("a.png", "b.bmp"), 0);
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(o->ENGINELOADED, 1);
  host::Dispose(o);
}

TEST(EngineFailure, EveryEngineOperationShowsTheRefusalOnceAndFails) {
  ORVIX* o = host::New<ORVIX>();
  ASSERT_EQ(o->ENGINELOADED, 1);
  std::vector<Outcome> outcomes = RunAll(*o);
  for (size_t i = 0; i < outcomes.size(); ++i) {
    const std::string name = operations[i].name;
    SCOPED_TRACE(name);
    EXPECT_FALSE(outcomes[i].wrote);
    // IMAGEHANDLEFROMRESOURCE opens no scope of its own: its callers start the engine.
    std::vector<std::string> expected;
    if (name != "IMAGEHANDLEFROMRESOURCE") expected.push_back("Error initializing GDI+");
    if (name.starts_with("LOADIMAGE ")) {
      // The conversion refused: no BMP, so the host's code for a missing file.
      EXPECT_EQ(outcomes[i].result, 2);
    } else {
      EXPECT_EQ(outcomes[i].result, 0);
    }
    if (name == "COPYTOCLIPBOARD") expected.push_back("There was an error while loading the bitmap");
    EXPECT_EQ(outcomes[i].messages, expected);
  }
  ExpectCapturesWork(*o);
  host::Dispose(o);
}

#endif

}  // namespace

int main(int argc, char** argv) {
  host::SetMessageSink(Record, nullptr);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
