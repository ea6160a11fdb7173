// The dynamic library loader and the text converter.
#include <algorithm>
#include <vector>

#include "core/dll_loader.h"
#include "support.h"

namespace {

TEST(Loader, MethodsOutsideOneAndTwoLoadWithLoadLibrary) {
  for (LONG method : {0L, 3L, -1L, 1L}) {
    DLLLOADER loader;
    EXPECT_EQ(loader.LOADMODULE("msimg32.dll  ", method), 0) << method;
    EXPECT_EQ(loader.LOADMETHOD, 1) << method;
    EXPECT_STREQ(loader.SZMODULEFILENAME, "msimg32.dll") << method;
  }
}

TEST(Loader, AHoldingLoaderKeepsItsModule) {
  DLLLOADER loader;
  ASSERT_EQ(loader.LOADMODULE("msimg32.dll", 1), 0);
  host::LONG_PTR held = loader.HMODULE;
  EXPECT_EQ(loader.LOADMODULE("version.dll", 1), 1);
  EXPECT_EQ(loader.HMODULE, held);
  EXPECT_STREQ(loader.SZMODULEFILENAME, "msimg32.dll");
}

TEST(Loader, MethodTwoOnlyFindsLoadedModulesAndNeverFreesThem) {
  DLLLOADER missing;
  EXPECT_EQ(missing.LOADMODULE("not_loaded_here.dll", 2), 1);
  EXPECT_EQ(missing.HMODULE, 0);
  EXPECT_EQ(missing.LASTERROR, static_cast<ULONG>(ERROR_MOD_NOT_FOUND));

  {
    DLLLOADER loader;
    ASSERT_EQ(loader.LOADMODULE("hostrt.dll", 2), 0);
    EXPECT_EQ(loader.LOADMETHOD, 2);
    EXPECT_EQ(loader.UNLOADMODULE(), 0);
    EXPECT_EQ(loader.HMODULE, 0);
  }
  EXPECT_NE(GetModuleHandleA("hostrt.dll"), nullptr);
}

// LoadLibrary and LoadLibraryEx take backslashes only (Wine takes forward slashes as well):
// SZMODULEFILENAME is the very text the loader hands to the system.
TEST(Loader, ForwardSlashesReachTheSystemAsBackslashes) {
  char system[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryA(system, sizeof system), 0u);
  std::string backslashed = std::string(system) + "\\msimg32.dll", slashed = backslashed;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  DLLLOADER holder;  // keeps the module loaded for method 2, which only finds loaded ones
  ASSERT_EQ(holder.LOADMODULE(backslashed, 1), 0);
  for (LONG method : {1L, 2L}) {
    DLLLOADER loader;
    EXPECT_EQ(loader.LOADMODULE(slashed, method), 0) << method;
    EXPECT_STREQ(loader.SZMODULEFILENAME, backslashed.c_str()) << method;
    EXPECT_EQ(reinterpret_cast<HMODULE>(loader.HMODULE), GetModuleHandleA(backslashed.c_str()));
  }
  EXPECT_EQ(WithBackslashes("C:/pictures/more/logo.dll"), "C:\\pictures\\more\\logo.dll");
  EXPECT_EQ(WithBackslashes("\\\\server/share\\x.dll"), "\\\\server\\share\\x.dll");
}

TEST(Loader, AFailedLoadKeepsTheWin32Error) {
  DLLLOADER loader;
  EXPECT_EQ(loader.LOADMODULE("no_such_library.dll", 1), 1);
  EXPECT_EQ(loader.LASTERROR, static_cast<ULONG>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(loader.GETERRORCODE(), static_cast<ULONG>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(loader.ISLOADED(), 0);
}

TEST(Loader, GetProcedureCases) {
  DLLLOADER empty;
  empty.LASTERROR = 1234;
  EXPECT_EQ(empty.GETPROCEDURE("GetTickCount"), 0);
  EXPECT_EQ(empty.LASTERROR, 1234u);  // untouched, no hook

  DLLLOADER loader;
  ASSERT_EQ(loader.LOADMODULE("kernel32.dll", 2), 0);
  EXPECT_EQ(loader.GETPROCEDURE("GetTickCount  "),
            reinterpret_cast<host::LONG_PTR>(GetProcAddress(GetModuleHandleA("kernel32"), "GetTickCount")));
  EXPECT_STREQ(loader.SZPROCEDURENAME, "GetTickCount");
  EXPECT_EQ(loader.GETPROCEDURE("NoSuchProcedure"), 0);
  EXPECT_EQ(loader.LASTERROR, static_cast<ULONG>(ERROR_PROC_NOT_FOUND));

  // A name of 64 or more characters is looked up by its first 63.
  std::string longName = "GetTickCount" + std::string(60, 'x');
  EXPECT_EQ(loader.GETPROCEDURE(longName), 0);
  EXPECT_EQ(std::string(loader.SZPROCEDURENAME), longName.substr(0, 63));
}

TEST(Loader, UnloadTwiceDoesNothingTheSecondTime) {
  DLLLOADER loader;
  ASSERT_EQ(loader.LOADMODULE("msimg32.dll", 1), 0);
  EXPECT_EQ(loader.UNLOADMODULE(), 0);
  EXPECT_EQ(loader.SZMODULEFILENAME, nullptr);
  EXPECT_EQ(loader.UNLOADMODULE(), 0);
  EXPECT_EQ(loader.ISLOADED(), 0);
}

// The hooks are virtual: a derived loader sees each failure, with the error still readable.
class Observing : public DLLLOADER {
 public:
  std::vector<DWORD> seen;
  void ONLOADERROR() override {
    seen.push_back(GetLastError());
    DLLLOADER::ONLOADERROR();
  }
  void ONPROCEDUREERROR() override {
    seen.push_back(GetLastError());
    DLLLOADER::ONPROCEDUREERROR();
  }
};

TEST(Loader, HooksAreCalledThroughTheTable) {
  Observing loader;
  loader.LOADMODULE("no_such_library.dll", 1);
  loader.LOADMODULE("kernel32.dll", 2);
  loader.GETPROCEDURE("NoSuchProcedure");
  EXPECT_EQ(loader.seen, (std::vector<DWORD>{ERROR_MOD_NOT_FOUND, ERROR_PROC_NOT_FOUND}));
}

struct WideCase {
  const char* name;
  std::string text;
  ULONG size;
  std::wstring wide;
};

TEST(WideConverter, StringToWide) {
  const WideCase cases[] = {
      {"all blank", "     ", 2, L""},
      {"empty", "", 2, L""},
      {"abc and two blanks", "abc  ", 8, L"abc"},
      {"leading blanks stay", "  x", 8, L"  x"},
      {"ANSI letters", "caf\xe9", 10, L"caf\u00e9"},
  };
  WIDECONVERTER converter;
  for (const WideCase& c : cases) {
    WIDETEXT w = converter.STRINGTOWIDE(c.text);
    ASSERT_NE(w.ADDRESS, nullptr) << c.name;
    EXPECT_EQ(w.SIZE, c.size) << c.name;
    EXPECT_EQ(std::wstring(w.ADDRESS), c.wide) << c.name;
    WIDECONVERTER::RELEASE(w.ADDRESS);
  }
}

// Texts of 2 GB and 4 GB and 5 bytes, which only a 64-bit process holds, made of views of a
// section of 'a's and last one that starts "aaaaa" and its terminator. An int keeps the low bits
// of their lengths (negative, and 5): the converter refuses both rather than give an empty or a
// cut text.
TEST(WideConverter, TextsPastAnIntAreRefusedNotCut) {
#ifndef _WIN64
  GTEST_SKIP() << "a text past 2 GB does not fit a 32-bit process";
#else
  using testing_support::ViewedBlock;
  const struct {
    const char* label;
    std::size_t pieces;  // of 1 MB, before the last
  } rows[] = {{"2 GB and 5 bytes", 2048}, {"4 GB and 5 bytes", 4096}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    std::vector<int> layout(row.pieces, 0);
    layout.push_back(1);
    ViewedBlock text({std::string(ViewedBlock::Piece, 'a'), "aaaaa"}, layout);
    ASSERT_NE(text.data(), nullptr);
    WIDETEXT wide = WIDECONVERTER().CSTRINGTOWIDE(text.data());
    EXPECT_EQ(wide.ADDRESS, nullptr);
    EXPECT_EQ(wide.SIZE, 0u);
    WIDECONVERTER::RELEASE(wide.ADDRESS);
  }
#endif
}

TEST(WideConverter, WideToString) {
  WIDECONVERTER converter;
  char dest[8];
  std::memset(dest, 'z', sizeof dest);
  EXPECT_EQ(converter.WIDETOSTRING(L"", 8, dest), 0);
  EXPECT_EQ(std::string(dest, 8), std::string(8, ' '));

  std::memset(dest, 'z', sizeof dest);
  EXPECT_EQ(converter.WIDETOSTRING(L"too long text", 8, dest), 5);
  EXPECT_EQ(std::string(dest, 8), std::string(8, 'z'));

  EXPECT_EQ(converter.WIDETOSTRING(L"png", 8, dest), 0);
  EXPECT_EQ(std::string(dest, 8), "png     ");
}

}  // namespace
