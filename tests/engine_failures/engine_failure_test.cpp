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

#if defined(SCENARIO_absent) || defined(SCENARIO_missing)

// Every operation that needs the engine, on an object that did not bind it or cannot start it.
void ExpectEveryEngineOperationFails(ORVIX& o) {
  EXPECT_EQ(o.CONVERTIMAGE("a.png", "b.bmp"), 0);
  ORVIX_GUID guid{};
  o.GETENCODERCLSID("image/png", &guid);
  EXPECT_EQ(guid.DATA1, 0u);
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

#endif

}  // namespace

int main(int argc, char** argv) {
  host::SetMessageSink(Record, nullptr);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
