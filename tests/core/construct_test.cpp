// Construction, destruction and the operation table of ORVIX, on the real engine.
#include "core/orvix.h"
#include "core/engine.h"
#include "support.h"

using testing_support::Messages;

namespace {

std::vector<std::string> Names(const ORVIX& o) {
  std::vector<std::string> names;
  // The queue pointer is tested before each use, so an object without a queue gives an empty list.
  for (size_t i = 0; o.USEDRESOURCES && i < o.USEDRESOURCES->Records(); ++i)
    names.push_back(o.USEDRESOURCES->Get(i).RESOURCENAME.c_str());
  return names;
}

// Messages are kept outside the object, so they are cleared first. Otherwise a message left by an
// earlier test would fail the empty check.
TEST(Construct, BindsTheEngineAndListsNamedAndNumberedResources) {
  Messages().clear();
  ORVIX* o = host::New<ORVIX>();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->ENGINELOADED, 1);
  ASSERT_NE(o->GDI, nullptr);
  EXPECT_EQ(o->GDI->ISLOADED(), 1);
  EXPECT_STREQ(o->GDI->SZMODULEFILENAME, "GDIPLUS.DLL");
  EXPECT_TRUE(Messages().empty());
  std::vector<std::string> names = Names(*o);
  ASSERT_EQ(names.size(), 3u);
  // Named resources come first in the enumeration (in the resource directory's order), then
  // the numbered ones.
  EXPECT_EQ(names[0], "LOGO");
  // The four letters of LONG and 251 X's make the 255 characters that are kept.
  EXPECT_EQ(names[1], "LONG" + std::string(251, 'X'));  // 300 characters cut to 255
  EXPECT_EQ(names[2], "#7");
  host::Dispose(o);
  // Dispose also clears the caller's pointer, so the disposed object can't be reached through it.
  EXPECT_EQ(o, nullptr);
}

TEST(Construct, ASecondConstructionChangesNothing) {
  ORVIX* o = host::New<ORVIX>();
  DLLLOADER* loader = o->GDI;
  RESOURCEQUEUE* queue = o->USEDRESOURCES;
  // Cleared after the first construction, so the check below covers the second alone.
  Messages().clear();
  o->CONSTRUCT();
  EXPECT_EQ(o->ENGINELOADED, 1);
  EXPECT_EQ(o->GDI, loader);
  EXPECT_EQ(o->USEDRESOURCES, queue);
  // Equal pointers alone would miss a second enumeration into the same queue, which would leave
  // six records instead of three.
  EXPECT_EQ(o->USEDRESOURCES->Records(), 3u);
  EXPECT_TRUE(Messages().empty());
  host::Dispose(o);
}

// The table is shared by all ORVIX objects, while the loader and queue belong to one. Clearing the
// table here would take the engine's functions from other live objects.
TEST(Construct, DestructReleasesTheLoaderAndQueueAndKeepsTheTable) {
  ORVIX* o = host::New<ORVIX>();
  auto startup = orvix::engine::table.GdiplusStartup;
  o->DESTRUCT();
  EXPECT_EQ(o->GDI, nullptr);
  EXPECT_EQ(o->USEDRESOURCES, nullptr);
  EXPECT_EQ(o->ENGINELOADED, 1);  // DESTRUCT leaves it alone
  EXPECT_EQ(orvix::engine::table.GdiplusStartup, startup);
  o->DESTRUCT();  // a second time finds nothing to release
  host::Dispose(o);
}

// Windows counts the loads of a module. Disposing of a gives back one load, and b's own load keeps
// the engine mapped and the table's addresses valid.
TEST(Construct, TwoObjectsEachHoldTheirOwnLoadOfTheEngine) {
  ORVIX* a = host::New<ORVIX>();
  ORVIX* b = host::New<ORVIX>();
  host::Dispose(a);
  ASSERT_EQ(b->ENGINELOADED, 1);
  EXPECT_NE(GetModuleHandleA("GDIPLUS.DLL"), nullptr);
  // b still starts and uses the engine through the table.
  orvix::engine::Scope scope;
  ASSERT_TRUE(scope.started());
  ORVIX_GUID clsid{};
  b->GETENCODERCLSID("image/png", &clsid);
  // The structure starts zeroed, so a nonzero first part shows that the encoder was found and its
  // id written.
  EXPECT_NE(clsid.DATA1, 0u);
  host::Dispose(b);
}

TEST(Construct, GetFunctionPointersAgainWritesTheSameAddresses) {
  ORVIX* o = host::New<ORVIX>();
  orvix::engine::Table before = orvix::engine::table;
  EXPECT_EQ(o->GETFUNCTIONPOINTERS(), 1);
  // Compares the whole table byte by byte, so a change in any entry shows, not just in the one
  // checked next.
  EXPECT_EQ(std::memcmp(&before, &orvix::engine::table, sizeof before), 0);
  // Two equal copies could both be wrong, so one entry is also checked against the address the
  // system itself reports.
  EXPECT_EQ(orvix::engine::table.GdipLoadImageFromFile,
            reinterpret_cast<decltype(before.GdipLoadImageFromFile)>(reinterpret_cast<void*>(
                GetProcAddress(GetModuleHandleA("GDIPLUS.DLL"), "GdipLoadImageFromFile"))));
  host::Dispose(o);
}

// A failed resolution must return 0 without writing part of its results, because objects already
// bound call through the same table.
TEST(Construct, AResolutionThatMissesNamesLeavesTheTableThatLiveObjectsUse) {
  ORVIX* live = host::New<ORVIX>();
  ASSERT_EQ(live->ENGINELOADED, 1);
  orvix::engine::Table before = orvix::engine::table;
  // Another object's loader holds a library without the engine's names.
  ORVIX other;
  // The loader is set by hand because this plain object was never constructed. It passes to the
  // object, whose DESTRUCT releases it.
  other.GDI = host::New<DLLLOADER>();
  // LOADMODULE returns 0 on success. The module is truly held, so the failure that follows comes
  // from the missing names and not from the load.
  ASSERT_EQ(other.GDI->LOADMODULE("KERNEL32.DLL", 1), 0);
  EXPECT_EQ(other.GETFUNCTIONPOINTERS(), 0);
  EXPECT_EQ(std::memcmp(&before, &orvix::engine::table, sizeof before), 0);
  testing_support::ScratchDir dir;
  ASSERT_TRUE(testing_support::Encode(testing_support::LetterF(), dir / "f.png"));
  // A real conversion shows that the kept addresses still work for the live object.
  EXPECT_EQ(live->CONVERTIMAGE(dir / "f.png", dir / "f.bmp"), 1);
  host::Dispose(live);
}

// Creating the C++ object binds nothing; CONSTRUCT does, and host::New includes that step. Until
// then an operation returns 0.
TEST(Construct, PlainCppObjectIsUnboundUntilConstructed) {
  ORVIX o;
  EXPECT_EQ(o.ENGINELOADED, 0);
  EXPECT_EQ(o.GDI, nullptr);
  EXPECT_EQ(o.CONVERTIMAGE("a.png", "b.bmp"), 0);
  o.CONSTRUCT();
  EXPECT_EQ(o.ENGINELOADED, 1);
}  // the destructor runs DESTRUCT

// A derived class's replacement is reached by construction and by the library's own calls.
class Counting : public ORVIX {
 public:
  int calls = 0;
  // Counts the call, then forwards to the base so that binding still succeeds.
  LONG GETFUNCTIONPOINTERS() override {
    ++calls;
    return ORVIX::GETFUNCTIONPOINTERS();
  }
};

// A virtual call made inside the base constructor would not reach the override. The count of 1
// therefore needs CONSTRUCT to run once the whole object exists.
TEST(Construct, ConstructionCallsADerivedClassesGetFunctionPointers) {
  Counting* o = host::New<Counting>();
  EXPECT_EQ(o->calls, 1);
  EXPECT_EQ(o->ENGINELOADED, 1);
  host::Dispose(o);
}

// Reports failure without looking up a name, so the engine loads but binding fails.
class Refusing : public ORVIX {
 public:
  LONG GETFUNCTIONPOINTERS() override { return 0; }
};

TEST(Construct, FailedBindingShowsOneMessageAndLeavesTheLoaderHoldingTheEngine) {
  Messages().clear();
  SetLastError(0);
  Refusing* o = host::New<Refusing>();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].text, "Cannot obtain function pointers");
  EXPECT_EQ(Messages()[0].caption.rfind("WINDOWS API ERROR - ", 0), 0u);
  EXPECT_EQ(Messages()[0].icon, 32516);
  EXPECT_EQ(o->ENGINELOADED, 0);
  ASSERT_NE(o->GDI, nullptr);
  EXPECT_EQ(o->GDI->ISLOADED(), 1);
  // The queue is created only after binding succeeds, so it is still null here.
  EXPECT_EQ(o->USEDRESOURCES, nullptr);
  // A repeated construction returns at once: the loader holds the engine.
  o->CONSTRUCT();
  // Another binding attempt would meet the same refusal and add a second message.
  EXPECT_EQ(Messages().size(), 1u);
  host::Dispose(o);
}

// Pointers to virtual members hold 1 + the entry's byte offset in the table (Itanium ABI).
template <class F>
int Slot(F member) {
  ptrdiff_t raw;
  // Copies only the first word of the member pointer, the one that holds the encoded offset.
  std::memcpy(&raw, &member, sizeof raw);
  // With 8-byte pointers the third entry lies at offset 16 and is held as 17: (17 - 1) / 8 = 2.
  return static_cast<int>((raw - 1) / static_cast<ptrdiff_t>(sizeof(void*)));
}

TEST(OperationTable, HoldsTheTwentyThreeOperationsInTheirOrder) {
  using W = host::Window*;
  using B = host::Blob*;
  using S = host::Str;
  // Overloaded names need the cast to pick one signature. A virtual member inserted among these
  // shifts the slot of each one after it.
  const int slots[] = {
      Slot(&ORVIX::CAPTUREDESKTOPTOBMP),
      Slot(&ORVIX::CAPTUREDESKTOPTOCLIPBOARD),
      Slot(&ORVIX::CAPTURECLIENTTOBMP),
      Slot(&ORVIX::CAPTURECLIENTRECTTOBMP),
      Slot(&ORVIX::CAPTUREWINDOWTOBMP),
      Slot(&ORVIX::CONVERTIMAGE),
      Slot(&ORVIX::CONVERTTOGRAYSCALEIMAGE),
      Slot(&ORVIX::COPYTOCLIPBOARD),
      Slot(&ORVIX::CREATEPICTUREBOX),
      Slot(static_cast<LONG (ORVIX::*)(W, S, SHORT, LONG, LONG)>(&ORVIX::DISPLAYIMAGE)),
      Slot(static_cast<LONG (ORVIX::*)(W, B, SHORT, LONG, LONG)>(&ORVIX::DISPLAYIMAGE)),
      Slot(&ORVIX::DISPLAYIMAGEASBACKGROUND),
      Slot(static_cast<LONG (ORVIX::*)(W, S, SHORT, LONG, LONG, LONG)>(&ORVIX::DRAWIMAGE)),
      Slot(static_cast<LONG (ORVIX::*)(W, B, SHORT, LONG, LONG, LONG)>(&ORVIX::DRAWIMAGE)),
      Slot(&ORVIX::GETENCODERCLSID),
      Slot(&ORVIX::GETFUNCTIONPOINTERS),
      Slot(&ORVIX::IMAGEHANDLEFROMRESOURCE),
      Slot(static_cast<LONG (ORVIX::*)(W, S, SHORT)>(&ORVIX::LOADIMAGE)),
      Slot(static_cast<LONG (ORVIX::*)(W, B, SHORT)>(&ORVIX::LOADIMAGE)),
      Slot(static_cast<LONG (ORVIX::*)(host::Report*, S, SHORT)>(&ORVIX::LOADIMAGE)),
      Slot(&ORVIX::LOADIMAGEFROMCLIPBOARD),
      Slot(&ORVIX::RESIZEIMAGE),
      Slot(&ORVIX::SAVERESOURCETOFILE),
  };
  // The array needs at least ORVIX_OPERATIONS entries, or this loop reads past its end.
  for (int i = 0; i < ORVIX_OPERATIONS; ++i) EXPECT_EQ(slots[i], i) << "operation " << i;
}

TEST(OperationTable, IsExportedAsVmtAndTheFieldsAsType) {
  HMODULE dll = GetModuleHandleA("orvix.dll");
  ASSERT_NE(dll, nullptr);
  auto* vmt = reinterpret_cast<void* const*>(GetProcAddress(dll, "VMT$ORVIX"));
  ASSERT_NE(vmt, nullptr);
  ORVIX o;
  // An object's first word points at its first virtual entry, past the table's header, so the
  // export must give that same address.
  EXPECT_EQ(vmt, *reinterpret_cast<void* const* const*>(&o));  // the object's own table
  auto* type = reinterpret_cast<const ORVIX_TYPEINFO*>(GetProcAddress(dll, "TYPE$ORVIX"));
  ASSERT_NE(type, nullptr);
  EXPECT_STREQ(type->NAME, "ORVIX");
  ASSERT_EQ(type->FIELDS, 6u);
  const char* names[] = {"ENGINELOADED", "HPICTUREBOX", "USERESOURCE", "GDI", "USEDRESOURCES",
                         "RESOURCESDLLNAME"};
  const char* base = reinterpret_cast<const char*>(&o);
  const void* fields[] = {&o.ENGINELOADED, &o.HPICTUREBOX, &o.USERESOURCE, &o.GDI,
                          &o.USEDRESOURCES, &o.RESOURCESDLLNAME};
  for (int i = 0; i < 6; ++i) {
    EXPECT_STREQ(type->FIELD[i].NAME, names[i]);
    // Checks each published offset against the address the compiler gives the field.
    EXPECT_EQ(base + type->FIELD[i].OFFSET, fields[i]) << names[i];
    if (i > 0) {
      // Offsets must rise strictly, so the list follows the memory layout and no two fields share
      // a place.
      EXPECT_GT(type->FIELD[i].OFFSET, type->FIELD[i - 1].OFFSET);
    }
  }
  EXPECT_EQ(type->FIELD[5].SIZE, 128u);
}

}  // namespace
