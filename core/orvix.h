// Orvix: one image class for the applications of the host.
//
// Declare an object of ORVIX (or of a class derived from it) through the host: host::New<ORVIX>()
// creates it with every field zero and runs CONSTRUCT, which binds the imaging engine and lists
// the application's picture resources; host::Dispose runs DESTRUCT and frees it. A derived class
// may replace any of the 23 operations: the library's own operations call one another through
// the object, so the replacement is the one used, construction included.
//
// Plain C++ use: an ORVIX declared as a C++ object is New (nothing bound) until its owner calls
// CONSTRUCT() once the object is complete; every operation of an unbound object returns its
// failure value. The C++ destructor runs DESTRUCT, which is safe to run more than once.
//
// Results are LONG: 1 for success and 0 for failure unless an operation says otherwise. Failures
// are shown at once in a host message box (see host::SetMessageSink).
#pragma once

#include "hostrt.h"
#include "dll_loader.h"


using host::BYTE;
using host::LONG;
using host::SHORT;
using host::ULONG;
using host::USHORT;

// A GUID group: DATA1, DATA2, DATA3 and eight raw bytes; the Windows GUID layout.
struct ORVIX_GUID {
  ULONG DATA1;
  USHORT DATA2;
  USHORT DATA3;
  unsigned char DATA4[8];
};
static_assert(sizeof(ORVIX_GUID) == 16);

// One entry of RESOURCEQUEUE: the name of one of the application's picture resources; a
// resource identified by a number is stored as "#" and the number.
struct RESOURCERECORD {
  host::CString<256> RESOURCENAME;
};
using RESOURCEQUEUE = host::Queue<RESOURCERECORD>;

class ORVIX_API ORVIX {
 public:
  // Fields, in this order.
  LONG ENGINELOADED = 0;           // 1 once CONSTRUCT has bound the engine
  LONG HPICTUREBOX = 0;            // window handle of the newest picture box
  LONG USERESOURCE = 0;            // one-shot: the next DISPLAYIMAGE/DRAWIMAGE takes a resource
  DLLLOADER* GDI = nullptr;        // the loader that holds the engine library (null or live)
  RESOURCEQUEUE* USEDRESOURCES = nullptr;  // the application's resource names
  host::String<128> RESOURCESDLLNAME;      // library of resources for the next resource call

  ORVIX() = default;
  ORVIX(const ORVIX&) = delete;
  ORVIX& operator=(const ORVIX&) = delete;

  void CONSTRUCT();
  void DESTRUCT();
  // The resource-name enumeration callback (EnumResNameProcA); param is the object.
  static int __stdcall ADDRESOURCENAME(void* module, const char* type, char* name,
                                       host::LONG_PTR param);

  // The operation table, in its fixed order.
  virtual void CAPTUREDESKTOPTOBMP(host::Str file);
  virtual void CAPTUREDESKTOPTOCLIPBOARD();
  virtual void CAPTURECLIENTTOBMP(host::Str file);
  virtual void CAPTURECLIENTRECTTOBMP(host::Str file, LONG left, LONG top, LONG width,
                                      LONG height);
  virtual void CAPTUREWINDOWTOBMP(host::Str file);
  virtual LONG CONVERTIMAGE(host::Str source, host::Str destination);
  virtual LONG CONVERTTOGRAYSCALEIMAGE(host::Str source, host::Str destination);
  virtual LONG COPYTOCLIPBOARD(host::Str file);
  virtual LONG CREATEPICTUREBOX(host::Window* window, SHORT control, LONG wholeWindow);
  virtual LONG DISPLAYIMAGE(host::Window* window, host::Str name, SHORT control,
                            LONG wholeWindow, LONG workspaceColour);
  virtual LONG DISPLAYIMAGE(host::Window* window, host::Blob* blob, SHORT control,
                            LONG wholeWindow, LONG workspaceColour);
  virtual LONG DISPLAYIMAGEASBACKGROUND(host::Window* window, host::Str name, LONG unused);
  virtual LONG DRAWIMAGE(host::Window* window, host::Str name, SHORT control, LONG wholeWindow,
                         LONG unused, LONG angle);
  virtual LONG DRAWIMAGE(host::Window* window, host::Blob* blob, SHORT control,
                         LONG wholeWindow, LONG unused, LONG angle);
  virtual void GETENCODERCLSID(host::Str mimeType, ORVIX_GUID* clsid);
  virtual LONG GETFUNCTIONPOINTERS();
  // The engine's image as a number: LONG on x86, pointer-sized (host::LONG_PTR) on x64.
  virtual host::LONG_PTR IMAGEHANDLEFROMRESOURCE(host::Str name,
                                                 host::OptStr library = host::omitted);
  virtual LONG LOADIMAGE(host::Window* window, host::Str name, SHORT control);
  virtual LONG LOADIMAGE(host::Window* window, host::Blob* blob, SHORT control);
  virtual LONG LOADIMAGE(host::Report* report, host::Str name, SHORT control);
  virtual LONG LOADIMAGEFROMCLIPBOARD(host::Window* window, SHORT control);
  virtual void RESIZEIMAGE();
  virtual LONG SAVERESOURCETOFILE(host::Str name, host::Str file,
                                  host::OptStr library = host::omitted);

  // After the 23 operations, so that they keep their places in the table.
  virtual ~ORVIX();
};

// The exported operation table (VMT$ORVIX) and type descriptor (TYPE$ORVIX).
struct ORVIX_FIELDINFO {
  const char* NAME;
  const char* TYPE;
  unsigned OFFSET;
  unsigned SIZE;
};
struct ORVIX_TYPEINFO {
  const char* NAME;
  unsigned SIZE;
  unsigned FIELDS;
  ORVIX_FIELDINFO FIELD[6];
};
extern "C" ORVIX_API const ORVIX_TYPEINFO orvix_type_descriptor;
constexpr int ORVIX_OPERATIONS = 23;
