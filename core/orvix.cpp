// The image class: construction binds the engine and lists the application's picture
// resources; destruction releases them. Also the exported operation table and type descriptor.
#include <windows.h>

#include <cstddef>
#include <string>

#include "core/clipboard_owner.h"
#include "failure.h"
#include "orvix.h"

using orvix::Failed;

// GDI is null or the live loader of this object: only CONSTRUCT and DESTRUCT write it, and a
// caller that sets it must hand over a loader of its own that lives. No test of the address can
// tell a live loader from a freed one (freed heap stays readable), so none is made.
void ORVIX::CONSTRUCT() try {
  if (GDI && GDI->ISLOADED()) return;
  host::Dispose(GDI);
  GDI = host::New<DLLLOADER>();
  if (!GDI) return;

  auto fail = [&](const char* text) {
    std::string caption = "WINDOWS API ERROR - ";
    caption += std::to_string(GDI->GETERRORCODE());
    host::Message(text, caption, host::IconAsterisk);
    ENGINELOADED = 0;
  };
  if (GDI->LOADMODULE("GDIPLUS.DLL", 1) != 0) return fail("Cannot load DLL engine!|Contact Halvern");
  if (GETFUNCTIONPOINTERS() == 0) return fail("Cannot obtain function pointers");
  ENGINELOADED = 1;

  if (!USEDRESOURCES) USEDRESOURCES = host::New<RESOURCEQUEUE>();
  if (!USEDRESOURCES) return;
  // The object travels in the enumeration's parameter, so constructions on several threads
  // never see one another's queues.
  EnumResourceNamesA(nullptr, "#0", reinterpret_cast<ENUMRESNAMEPROCA>(&ORVIX::ADDRESOURCENAME),
                     reinterpret_cast<LONG_PTR>(this));
} catch (...) {
  Failed();
}

int __stdcall ORVIX::ADDRESOURCENAME(void*, const char*, char* name, host::LONG_PTR param) try {
  auto* self = reinterpret_cast<ORVIX*>(param);
  if (!self || !self->USEDRESOURCES) return FALSE;
  RESOURCEQUEUE& queue = *self->USEDRESOURCES;
  if (IS_INTRESOURCE(name))
    queue.buffer.RESOURCENAME = "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
  else
    queue.buffer.RESOURCENAME = host::Str(name);  // cut to 255 characters
  queue.Add();
  return TRUE;
} catch (...) {
  return FALSE;
}

void ORVIX::DESTRUCT() try {
  if (GDI) {
    GDI->UNLOADMODULE();
    host::Dispose(GDI);
  }
  if (USEDRESOURCES) {
    USEDRESOURCES->FreeAll();
    host::Dispose(USEDRESOURCES);
  }
  orvix::ReleaseClipboardOwner(this);
} catch (...) {
  Failed();
}

ORVIX::~ORVIX() { DESTRUCT(); }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define ORVIX_FIELD(name, type) {#name, type, offsetof(ORVIX, name), sizeof(ORVIX::name)}
extern "C" const ORVIX_TYPEINFO orvix_type_descriptor = {
    "ORVIX",
    sizeof(ORVIX),
    6,
    {ORVIX_FIELD(ENGINELOADED, "LONG"), ORVIX_FIELD(HPICTUREBOX, "LONG"),
     ORVIX_FIELD(USERESOURCE, "LONG"), ORVIX_FIELD(GDI, "&DLLLOADER"),
     ORVIX_FIELD(USEDRESOURCES, "&RESOURCEQUEUE"), ORVIX_FIELD(RESOURCESDLLNAME, "STRING(128)")}};
#undef ORVIX_FIELD
#pragma GCC diagnostic pop
