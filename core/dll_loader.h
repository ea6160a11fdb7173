// DLLLOADER binds a library at run time by file name and resolves procedures in it by name;
// WIDECONVERTER turns host text into the NUL-terminated UTF-16 the imaging engine takes, and
// back. Both use the ANSI code page.
#pragma once

#include <string>
#include <string_view>

#include "hostrt.h"

#include "export.h"

class ORVIX_API DLLLOADER {
 public:
  host::ULONG LASTERROR = 0;        // Win32 error of the last failed load, resolve or unload
  host::LONG LOADMETHOD = 0;        // 1 = LoadLibraryA/FreeLibrary, 2 = GetModuleHandleA
  host::LONG_PTR HMODULE = 0;       // the held module, 0 when none
  char* SZMODULEFILENAME = nullptr; // the name handed to the system at the last load attempt:
                                    // clipped, each "/" turned into "\\" (LoadLibrary and
                                    // LoadLibraryEx take backslashes only: forward slashes
                                    // fail with LOAD_LIBRARY_SEARCH_* and altered search paths)
  char SZPROCEDURENAME[64] = {};    // the name of the last resolve, at most 63 characters

  DLLLOADER() = default;
  DLLLOADER(const DLLLOADER&) = delete;
  DLLLOADER& operator=(const DLLLOADER&) = delete;

  // 0 when this call obtained the module; 1 otherwise (also when one is already held).
  host::LONG LOADMODULE(host::Str name, host::LONG method);
  host::LONG_PTR GETPROCEDURE(host::Str name);  // the address, or 0
  host::LONG UNLOADMODULE();                // 0, or 1 when FreeLibrary failed
  host::LONG ISLOADED() const;
  host::ULONG GETERRORCODE() const;         // the calling thread's current Win32 error

  // Failure hooks; whatever a derived loader does here, it leaves the thread's error code alone.
  virtual void ONLOADERROR();
  virtual void ONPROCEDUREERROR();
  virtual ~DLLLOADER();
};

// The library name with each "/" turned into "\\", as LoadLibrary and LoadLibraryEx take it.
ORVIX_INTERNAL_API std::string WithBackslashes(std::string_view name);

// A UTF-16 block owned by the caller (release it with WIDECONVERTER::RELEASE), and its size in
// bytes, terminator included.
struct WIDETEXT {
  wchar_t* ADDRESS;
  host::ULONG SIZE;
};

class ORVIX_API WIDECONVERTER {
 public:
  WIDETEXT STRINGTOWIDE(host::Str text);       // clipped of trailing blanks
  WIDETEXT CSTRINGTOWIDE(const char* source);  // NUL-terminated ANSI text, under 2 GB
  // 0 = done, 3 = out of memory or conversion failed, 5 = destination too small.
  host::BYTE WIDETOSTRING(const wchar_t* source, host::LONG capacity, char* destination);
  static void RELEASE(wchar_t* block);
};
