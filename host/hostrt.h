// hostrt: the 4GL host's run-time library, as the applications and orvix.dll see it.
//
// One DLL serves the whole process, so the application and the image library share one
// current target window, one system target, one message box and one set of per-thread files.
//
//  Text      String<N> (blank-padded) and CString<N> (NUL-terminated) of fixed capacity; Str is
//            a STRING argument as an operation receives it (its text and its length), OptStr an
//            omittable one (omitted is not the same as blank). Clip, Upper, Numeric, ... built-ins.
//  Windows   OpenWindow makes a real top-level window with a client-area child that holds numbered
//            controls (AddImage); both take their positions and sizes in pixels. Properties are
//            read and set by number as text (PropGet/PropSet); the X, Y, Width and Height
//            properties are in dialog units unless the window's Pixels property is 1: one dialog
//            unit is two pixels, in both directions.
//  Reports   OpenReport: numbered image controls without a window.
//  Blobs     bytes with a size (property BlobSize) and slices [first, last], both included.
//  Files     DosFile: a file declaration with a record BUFFER; each thread gets its own instance on
//            first use, destroyed when the thread ends. ErrorCode() as in the table below.
//  Messages  Message(text, caption, icon): "|" starts a new line. By default the real MessageBoxA;
//            SetMessageSink routes messages elsewhere (tests, console tools).
//
// No function lets an exception out (each module has its own C++ run time, so none could catch
// it): when memory runs out, or anything else fails inside, a function returns its empty result
// (0, "", nullptr, or nothing done) and sets ErrorCode() to 8 (memory) or 90. Assigning a picture
// property sets ErrorCode(): 0 when the control took it, 8 when there was no memory for it (the
// control keeps the picture it had).
//
// Error codes of ErrorCode():
//   0 no error            2 file not found        3 path not found      4 too many open files
//   5 access denied      8 not enough memory     32 file in use (sharing violation)
//  37 file not open      52 file already open    90 other file-system error (disk full, ...)
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#ifdef HOSTRT_BUILD
#define HOSTRT_API __declspec(dllexport)
#else
#define HOSTRT_API __declspec(dllimport)
#endif

namespace host {

// The host's integer types: the same types as the Windows typedefs of the same names.
using LONG = long;
using ULONG = unsigned long;
using SHORT = short;
using USHORT = unsigned short;
using BYTE = unsigned char;
// As wide as a pointer: long on x86 (where the host hands addresses and module handles out as
// LONG), 64 bits on x64.
#ifdef _WIN64
using LONG_PTR = long long;
#else
using LONG_PTR = long;
#endif

// Property numbers.
namespace prop {
constexpr int FileName = 0x7C00;       // image control: picture file name (set)
constexpr int X = 0x7C02;              // control (or window) position
constexpr int Y = 0x7C03;
constexpr int Width = 0x7C04;          // window: client area size; control: its size
constexpr int Height = 0x7C05;
constexpr int Pixels = 0x7C1E;         // window: 1 = positions and sizes in pixels
constexpr int PictureBytes = 0x7C94;   // image control: the bytes of a BMP file (set)
constexpr int Handle = 0x7C96;         // window or control: its window handle
constexpr int ClientHandle = 0x7CAB;   // window: handle of its client area
constexpr int PictureMemory = 0x7CB6;  // image control: global memory handle of its picture file bytes
constexpr int BlobSize = 0x7CB9;       // BLOB: size in bytes
constexpr int AppInstance = 0x7CBE;    // system target: module instance of the application
constexpr int FileObjectName = 0x7316; // file object: file name
}  // namespace prop

// ---------------------------------------------------------------------------------------------
// Text

// A STRING argument: its text and its length. Binary-safe (the length counts, not a NUL).
class Str {
 public:
  constexpr Str() = default;
  constexpr Str(const char* p, std::size_t n) : p_(p), n_(n) {}
  Str(const char* z) : p_(z ? z : ""), n_(z ? std::strlen(z) : 0) {}
  Str(const std::string& s) : p_(s.data()), n_(s.size()) {}
  constexpr Str(std::string_view s) : p_(s.data()), n_(s.size()) {}

  constexpr const char* data() const { return p_; }
  constexpr std::size_t size() const { return n_; }
  constexpr std::string_view view() const { return {p_, n_}; }
  // The text without its trailing blanks.
  constexpr std::string_view clipped() const {
    std::size_t n = n_;
    while (n > 0 && p_[n - 1] == ' ') --n;
    return {p_, n};
  }
  constexpr bool blank() const { return clipped().empty(); }

 private:
  const char* p_ = "";
  std::size_t n_ = 0;
};

// An omittable STRING argument.
class OptStr {
 public:
  constexpr OptStr() = default;  // omitted
  constexpr OptStr(Str s) : present_(true), s_(s) {}
  OptStr(const char* z) : present_(true), s_(z) {}
  OptStr(const std::string& s) : present_(true), s_(s) {}
  constexpr bool omitted() const { return !present_; }
  constexpr Str value() const { return s_; }

 private:
  bool present_ = false;
  Str s_;
};
inline constexpr OptStr omitted{};

// STRING(N): blank-padded text of fixed capacity.
template <std::size_t N>
class String {
 public:
  String() { std::memset(buf_, ' ', N); }
  String(Str s) { *this = s; }
  String& operator=(Str s) {
    std::size_t n = s.size() < N ? s.size() : N;
    std::memcpy(buf_, s.data(), n);
    std::memset(buf_ + n, ' ', N - n);
    return *this;
  }
  operator Str() const { return Str(buf_, N); }
  Str str() const { return Str(buf_, N); }
  std::string_view clipped() const { return str().clipped(); }
  bool blank() const { return str().blank(); }
  char* data() { return buf_; }
  static constexpr std::size_t capacity() { return N; }

 private:
  char buf_[N];
};

// CSTRING(N): NUL-terminated text of at most N - 1 characters.
template <std::size_t N>
class CString {
 public:
  CString() { buf_[0] = 0; }
  CString(Str s) { *this = s; }
  CString& operator=(Str s) {
    std::size_t n = s.size() < N - 1 ? s.size() : N - 1;
    std::memcpy(buf_, s.data(), n);
    buf_[n] = 0;
    return *this;
  }
  operator Str() const { return Str(buf_); }
  const char* c_str() const { return buf_; }
  char* data() { return buf_; }
  std::size_t size() const { return std::strlen(buf_); }
  static constexpr std::size_t capacity() { return N; }

 private:
  char buf_[N];
};

// Built-ins.
HOSTRT_API std::string Clip(Str s);                   // trailing blanks removed
HOSTRT_API std::string Upper(Str s);                  // ANSI upper case
HOSTRT_API std::size_t Len(Str s);                    // length without trailing blanks
HOSTRT_API std::size_t InString(Str needle, Str haystack, std::size_t start = 1);  // 1-based, 0 = none
HOSTRT_API bool Numeric(Str s);                       // a decimal number, blanks around allowed
HOSTRT_API double NumberOf(Str s);                    // its value (0 when not numeric)
HOSTRT_API bool Same(Str a, Str b);                   // equal, trailing blanks ignored
HOSTRT_API std::string TodayD11();                    // today as "d11": YYMMDD
HOSTRT_API std::string NowT5();                       // the time as "t5": HHMMSS
HOSTRT_API LONG Random(LONG low, LONG high);          // both ends included
struct FileNameParts {
  std::string drive, dir, name, ext;  // ext keeps its dot; empty when the last element has none
};
HOSTRT_API FileNameParts FnSplit(Str path);

// ---------------------------------------------------------------------------------------------
// Windows, reports, controls and properties

class Window;
class Report;
class Blob;

enum class Frame { Overlapped, Popup };

// A real top-level window at (x, y) of width x height pixels (the frame's rectangle). It becomes
// the current target.
HOSTRT_API Window* OpenWindow(Str title, int x, int y, int width, int height,
                              Frame frame = Frame::Overlapped);
HOSTRT_API void CloseWindow(Window* w);   // destroys the window and its children
// A host window record for a window that the host did not make (given by its handle), so that
// operations on the current target can address it: its client area is the window's own. It
// has no controls and does not become the target; CloseWindow forgets it without destroying
// it. nullptr when the handle names no window.
HOSTRT_API Window* AdoptWindow(LONG handle);
// An image control numbered feq, at (x, y) of width x height pixels in the client area.
HOSTRT_API void AddImage(Window* w, int feq, int x, int y, int width, int height);
HOSTRT_API void SetTarget(Window* w);
// A target for this thread's calls alone, in place of the process's (nullptr: the process's
// again), so that threads working on different windows never take each other's. SetTarget on
// the thread, closing the window and the thread's end undo it.
HOSTRT_API void SetThreadTarget(Window* w);
HOSTRT_API Window* Target();  // this thread's own target, or else the process's
// Processes the window messages that are waiting on this thread.
HOSTRT_API void Pump();

// Property access: w == nullptr addresses the current target; feq 0 addresses the window itself.
HOSTRT_API std::string PropGet(Window* w, int feq, int property);
HOSTRT_API void PropSet(Window* w, int feq, int property, Str value);
HOSTRT_API LONG PropNumber(Window* w, int feq, int property);
HOSTRT_API void PropSet(Window* w, int feq, int property, LONG value);
HOSTRT_API std::string SystemProp(int property);
inline LONG SystemPropNumber(int property) { return static_cast<LONG>(NumberOf(SystemProp(property))); }
// A property that holds an address or a module handle (PictureMemory, AppInstance): as wide as a
// pointer, which LONG is on x86 only. (Window handles keep 32 significant bits on x64 as well:
// PropNumber holds them.)
inline LONG_PTR PropAddress(Window* w, int feq, int property) {
  return static_cast<LONG_PTR>(NumberOf(PropGet(w, feq, property)));
}
inline LONG_PTR SystemPropAddress(int property) {
  return static_cast<LONG_PTR>(NumberOf(SystemProp(property)));
}
// A window handle as the host's number (the 32 significant bits, sign-extended back by Windows).
inline LONG HandleNumber(const void* handle) {
  return static_cast<LONG>(reinterpret_cast<LONG_PTR>(handle));
}

HOSTRT_API Report* OpenReport();
HOSTRT_API void CloseReport(Report* r);
HOSTRT_API void AddImage(Report* r, int feq);
HOSTRT_API std::string PropGet(Report* r, int feq, int property);
HOSTRT_API void PropSet(Report* r, int feq, int property, Str value);

// The picture file bytes an image control holds (empty when it has no picture).
HOSTRT_API std::string ControlPicture(Window* w, int feq);
HOSTRT_API std::string ControlPicture(Report* r, int feq);

// Redraws the controls of the current target window (feq 0: all of them) before it returns.
HOSTRT_API void Display(int feq = 0);

// ---------------------------------------------------------------------------------------------
// BLOBs

HOSTRT_API Blob* NewBlob(Str bytes = {});
HOSTRT_API void DisposeBlob(Blob* b);
HOSTRT_API void SetBlob(Blob* b, Str bytes);
HOSTRT_API std::string PropGet(Blob* b, int property);
// Copies the bytes from first to last (counted from 0, both included) to dest. The positions are
// as wide as a pointer, so that a BLOB past 2 GB on x64 is reached whole.
HOSTRT_API void BlobSlice(Blob* b, LONG_PTR first, LONG_PTR last, void* dest);

// ---------------------------------------------------------------------------------------------
// Files

namespace access {
constexpr int ReadWriteDenyWrite = 0x22;
constexpr int ReadOnlyDenyNone = 0x40;
}  // namespace access

// A DOS-driver file declaration with one record field BUFFER of a declared size. Every thread
// that uses it gets its own instance (name, open file, buffer).
class HOSTRT_API DosFile {
 public:
  explicit DosFile(std::size_t bufferSize);
  ~DosFile();
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;

  char* BUFFER();                  // this thread's record buffer
  std::size_t BufferSize() const { return size_; }
  void SetName(Str name);          // file property 7316h
  std::string Name();
  void CREATE();                   // creates (or empties) the file; leaves it closed
  void OPEN(int accessMode);
  void ADD(std::size_t n);         // appends the first n bytes of BUFFER as one record
  LONG BYTES();                    // size of the open file
  std::string SEND(Str option);    // a driver option such as "FILEBUFFERS=8"; returns the answer
  void CLOSE();
  void REMOVE();                   // removes the named file (closing it first)

 private:
  std::size_t size_;
};

// The error code of this thread's last file operation (see the table at the top).
HOSTRT_API LONG ErrorCode();
// The code ErrorCode() gives for a Win32 error number (for plain file calls made beside the host).
HOSTRT_API LONG ErrorCodeFor(unsigned long win32Error);
HOSTRT_API void RemoveFile(Str name);
HOSTRT_API void RenameFile(Str from, Str to);

// Observes file operations (for tests and tools): operation name ("CREATE", "OPEN", "ADD",
// "SEND", "CLOSE", "REMOVE"), the file name, and the record size or option text.
using FileObserver = void (*)(const char* operation, const char* file, std::size_t size,
                              const char* text, void* context);
HOSTRT_API void SetFileObserver(FileObserver observer, void* context);

// Called when a thread that used files ends: destroys its file instances.
HOSTRT_API void ThreadEnded();

// ---------------------------------------------------------------------------------------------
// Queues

class HOSTRT_API QueueBase {
 public:
  explicit QueueBase(std::size_t recordSize);
  ~QueueBase();
  QueueBase(const QueueBase&) = delete;
  QueueBase& operator=(const QueueBase&) = delete;
  void AddRecord(const void* record);
  void FreeAll();                               // removes all entries
  std::size_t Records() const;
  void GetRecord(std::size_t index, void* record) const;  // 0-based

 private:
  std::size_t size_;
  void* entries_;
};

// A queue of records of type Rec: fill `buffer`, then Add().
template <class Rec>
class Queue : public QueueBase {
 public:
  Queue() : QueueBase(sizeof(Rec)) {}
  Rec buffer{};
  void Add() { AddRecord(&buffer); }
  Rec Get(std::size_t index) const {
    Rec r{};
    GetRecord(index, &r);
    return r;
  }
};

// ---------------------------------------------------------------------------------------------
// Objects: created with every field zero; an object with a CONSTRUCT gets it called once it is
// complete (so that it reaches a derived class's operations), and DESTRUCT before it goes.

template <class T>
T* New() {
  T* p = new (std::nothrow) T();
  if constexpr (requires { p->CONSTRUCT(); }) {
    if (p) p->CONSTRUCT();
  }
  return p;
}

template <class T>
void Dispose(T*& p) {
  if (!p) return;
  if constexpr (requires { p->DESTRUCT(); }) p->DESTRUCT();
  delete p;
  p = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Messages

constexpr LONG IconAsterisk = 32516;  // IDI_ASTERISK

HOSTRT_API void Message(Str text, Str caption = {}, LONG icon = 0);
using MessageSink = void (*)(const char* text, const char* caption, LONG icon, void* context);
HOSTRT_API void SetMessageSink(MessageSink sink, void* context);  // nullptr: the real message box

}  // namespace host
