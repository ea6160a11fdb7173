// The dynamic library loader and the text converter of the library core.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "dll_loader.h"

using host::LONG;
using host::Str;

LONG DLLLOADER::LOADMODULE(Str name, LONG method) {
  if (ISLOADED()) return 1;
  std::string_view clipped = name.clipped();
  delete[] SZMODULEFILENAME;
  SZMODULEFILENAME = new (std::nothrow) char[clipped.size() + 1];
  if (!SZMODULEFILENAME) {
    ONLOADERROR();
    return 1;
  }
  std::memcpy(SZMODULEFILENAME, clipped.data(), clipped.size());
  SZMODULEFILENAME[clipped.size()] = 0;
  std::replace(SZMODULEFILENAME, SZMODULEFILENAME + clipped.size(), '/', '\\');
  LOADMETHOD = method < 1 || method > 2 ? 1 : method;
  ::HMODULE module = LOADMETHOD == 1 ? LoadLibraryA(SZMODULEFILENAME)
                                     : GetModuleHandleA(SZMODULEFILENAME);
  HMODULE = reinterpret_cast<host::LONG_PTR>(module);
  if (HMODULE) return 0;
  ONLOADERROR();
  return 1;
}

host::LONG_PTR DLLLOADER::GETPROCEDURE(Str name) {
  if (!ISLOADED()) return 0;
  std::string_view clipped = name.clipped().substr(0, sizeof SZPROCEDURENAME - 1);
  std::memcpy(SZPROCEDURENAME, clipped.data(), clipped.size());
  SZPROCEDURENAME[clipped.size()] = 0;
  FARPROC address = GetProcAddress(reinterpret_cast<::HMODULE>(HMODULE), SZPROCEDURENAME);
  // GetProcAddress has set the thread's error for a missing name; keep it for the hook.
  DWORD error = GetLastError();
  if (address && !IsBadCodePtr(address)) return reinterpret_cast<host::LONG_PTR>(address);
  SetLastError(error);
  ONPROCEDUREERROR();
  return 0;
}

LONG DLLLOADER::UNLOADMODULE() {
  delete[] SZMODULEFILENAME;
  SZMODULEFILENAME = nullptr;
  LONG result = 0;
  if (ISLOADED()) {
    if (LOADMETHOD == 1 && !FreeLibrary(reinterpret_cast<::HMODULE>(HMODULE))) {
      LASTERROR = GetLastError();
      result = 1;
    }
    HMODULE = 0;
  }
  return result;
}

LONG DLLLOADER::ISLOADED() const { return HMODULE != 0 ? 1 : 0; }

host::ULONG DLLLOADER::GETERRORCODE() const { return GetLastError(); }

void DLLLOADER::ONLOADERROR() { LASTERROR = GetLastError(); }

void DLLLOADER::ONPROCEDUREERROR() { LASTERROR = GetLastError(); }

std::string WithBackslashes(std::string_view name) {
  std::string text(name);
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

DLLLOADER::~DLLLOADER() { UNLOADMODULE(); }

WIDETEXT WIDECONVERTER::STRINGTOWIDE(Str text) {
  std::string_view clipped = text.clipped();
  char* copy = new (std::nothrow) char[clipped.size() + 1];
  if (!copy) return {nullptr, 0};
  std::memcpy(copy, clipped.data(), clipped.size());
  copy[clipped.size()] = 0;
  WIDETEXT wide = CSTRINGTOWIDE(copy);
  delete[] copy;
  return wide;
}

WIDETEXT WIDECONVERTER::CSTRINGTOWIDE(const char* source) {
  // MultiByteToWideChar counts in an int and SIZE is a ULONG: a longer text (only an x64 process
  // holds one) is refused, where lstrlenA's int would keep the low bits of its length.
  std::size_t length = source ? std::strlen(source) : 0;
  if (length >= INT_MAX) return {nullptr, 0};
  int len = static_cast<int>(length);
  int n = 0;
  if (len > 0) {
    n = MultiByteToWideChar(CP_ACP, 0, source, len, nullptr, 0);
    if (n == 0) return {nullptr, 0};
  }
  host::ULONG size = 2 * static_cast<host::ULONG>(n) + 2;
  wchar_t* block = new (std::nothrow) wchar_t[n + 1];
  if (!block) return {nullptr, size};
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, source, len, block, n);
  block[n] = 0;
  return {block, size};
}

host::BYTE WIDECONVERTER::WIDETOSTRING(const wchar_t* source, LONG capacity, char* destination) {
  int n = lstrlenW(source);
  if (n == 0) {
    std::memset(destination, ' ', static_cast<std::size_t>(capacity > 0 ? capacity : 0));
    return 0;
  }
  if (capacity < n) return 5;
  // Room for one byte per unit, as the host's text is single-byte.
  char* block = new (std::nothrow) char[n + 1];
  if (!block) return 3;
  int got = WideCharToMultiByte(CP_ACP, 0, source, n, block, n + 1, nullptr, nullptr);
  if (got == 0) {
    delete[] block;
    return 3;
  }
  block[got] = 0;
  std::size_t len = static_cast<std::size_t>(got);
  std::memcpy(destination, block, len);
  std::memset(destination + len, ' ', static_cast<std::size_t>(capacity) - len);
  delete[] block;
  return 0;
}

void WIDECONVERTER::RELEASE(wchar_t* block) { delete[] block; }
