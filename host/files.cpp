// DOS-driver file objects: one instance of each declaration per thread.
#include <windows.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "base/handles.h"
#include "internal.h"

namespace host {

namespace {

// Maps each pair of declaration and calling thread to an Instance with its own name, handle and
// buffer, which This creates on first use. Operations such as OPEN and ADD fetch that instance,
// make the Win32 call and leave the outcome in lastError, which is per thread as well. Appending
// takes SetName, OPEN, filling BUFFER, then ADD and CLOSE. The mutex guards the map alone; an
// instance is used after the mutex is released.
thread_local LONG lastError = 0;

FileObserver observer = nullptr;
void* observerContext = nullptr;

// Called before an operation checks anything, so the observer also sees calls that then fail. The
// string pointers are good only during the callback.
void Notify(const char* operation, const std::string& file, std::size_t size = 0,
            const char* text = "") {
  if (observer) observer(operation, file.c_str(), size, text, observerContext);
}

LONG FromWin32(DWORD e) {
  switch (e) {
    case ERROR_SUCCESS: return 0;
    case ERROR_FILE_NOT_FOUND: return 2;
    case ERROR_PATH_NOT_FOUND: case ERROR_INVALID_NAME: case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE: case ERROR_DIRECTORY: case ERROR_FILENAME_EXCED_RANGE: return 3;
    case ERROR_TOO_MANY_OPEN_FILES: return 4;
    case ERROR_ACCESS_DENIED: case ERROR_WRITE_PROTECT: return 5;
    case ERROR_NOT_ENOUGH_MEMORY: case ERROR_OUTOFMEMORY: return 8;
    case ERROR_SHARING_VIOLATION: case ERROR_LOCK_VIOLATION: return 32;
    default: return 90;
  }
}

// Has to run straight after the failed call, as a later Win32 call may overwrite GetLastError.
void SetWin32Error() { lastError = FromWin32(GetLastError()); }

struct Instance {
  explicit Instance(std::size_t size) : buffer(size) {}
  std::string name;
  orvix::UniqueKernelHandle handle;
  std::vector<char> buffer;
  long fileBuffers = 0;
  bool atEnd = false;  // only ADD moves the file pointer, so one seek per OPEN serves

};

std::mutex lock;
std::map<std::pair<const DosFile*, DWORD>, std::unique_ptr<Instance>> instances;

// The reference outlives the guard because the Instance sits on the heap and map insertions do not
// move it; it ends when ~DosFile or ThreadEnded erases the entry.
Instance& This(const DosFile* f) {
  std::lock_guard guard(lock);
  auto& slot = instances[{f, GetCurrentThreadId()}];
  if (!slot) slot = std::make_unique<Instance>(f->BufferSize());
  return *slot;
}

}  // namespace

void SetError(LONG code) { lastError = code; }

// Call only from inside a catch handler: the bare throw rethrows the current exception to sort it
// by type, and without one it ends the process.
void SetFailureCode() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    lastError = 8;
  } catch (...) {
    lastError = 90;
  }
}

LONG ErrorCode() { return lastError; }

LONG ErrorCodeFor(unsigned long win32Error) { return FromWin32(win32Error); }

void SetFileObserver(FileObserver o, void* context) {
  observer = o;
  observerContext = context;
}

DosFile::DosFile(std::size_t bufferSize) : size_(bufferSize) {}

// Erases the instances of every thread, so no other thread may still be working with this
// declaration.
DosFile::~DosFile() {
  std::lock_guard guard(lock);
  for (auto it = instances.begin(); it != instances.end();)
    it = it->first.first == this ? instances.erase(it) : std::next(it);
}

void ThreadEnded() try {
  ForgetThreadTarget();
  std::lock_guard guard(lock);
  // Windows reuses thread ids, so entries left behind would be picked up by a later thread with
  // the same id.
  DWORD tid = GetCurrentThreadId();
  for (auto it = instances.begin(); it != instances.end();)
    it = it->first.second == tid ? instances.erase(it) : std::next(it);
} catch (...) {
  Failed();
}

char* DosFile::BUFFER() try {
  return This(this).buffer.data();
} catch (...) {
  return Failed<char*>();
}

void DosFile::SetName(Str name) try {
  This(this).name = Clip(name);
} catch (...) {
  Failed();
}

std::string DosFile::Name() try {
  return This(this).name;
} catch (...) {
  return Failed<std::string>();
}

void DosFile::CREATE() try {
  Instance& f = This(this);
  Notify("CREATE", f.name);
  if (f.name.empty()) return SetError(3);
  // Share mode 0 makes this fail with 32 while the file is open, even through this instance's own
  // handle.
  if (!orvix::OwnedFile(CreateFileA(f.name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr)))
    return SetWin32Error();
  SetError(0);
} catch (...) {
  Failed();
}

void DosFile::OPEN(int mode) try {
  Instance& f = This(this);
  Notify("OPEN", f.name, static_cast<std::size_t>(mode));
  if (f.handle) return SetError(52);
  if (f.name.empty()) return SetError(2);
  // The low hex digit picks the access and the high one the sharing: 0x22 reads and writes while
  // others may only read; 0x40 reads and denies nothing.
  DWORD desired = (mode & 0x0F) == 0 ? GENERIC_READ
                  : (mode & 0x0F) == 1 ? GENERIC_WRITE : GENERIC_READ | GENERIC_WRITE;
  DWORD share;
  switch (mode & 0xF0) {
    case 0x10: share = 0; break;                                  // deny all
    case 0x20: share = FILE_SHARE_READ; break;                    // deny write
    case 0x30: share = FILE_SHARE_WRITE; break;                   // deny read
    default: share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;  // deny none
  }
  f.atEnd = false;
  f.handle = orvix::OwnedFile(CreateFileA(f.name.c_str(), desired, share, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.handle) return SetWin32Error();
  SetError(0);
} catch (...) {
  Failed();
}

void DosFile::ADD(std::size_t n) try {
  Instance& f = This(this);
  Notify("ADD", f.name, n);
  if (!f.handle) return SetError(37);
  // The cut is not an error: with a 4096-byte buffer, n = 5000 writes 4096 bytes and still ends
  // with code 0.
  if (n > f.buffer.size()) n = f.buffer.size();
  LARGE_INTEGER zero{};
  DWORD written = 0;
  // A newly opened handle starts at offset 0, where a write would replace existing bytes.
  if (!f.atEnd && !SetFilePointerEx(f.handle.get(), zero, nullptr, FILE_END))
    return SetWin32Error();
  f.atEnd = true;
  if (!WriteFile(f.handle.get(), f.buffer.data(), static_cast<DWORD>(n), &written, nullptr))
    return SetWin32Error();
  SetError(written == n ? 0 : 90);
} catch (...) {
  Failed();
}

// 0 can mean an empty file or no open file; ErrorCode tells them apart with 0 or 37.
LONG DosFile::BYTES() try {
  Instance& f = This(this);
  LARGE_INTEGER size{};
  if (!f.handle) {
    SetError(37);
    return 0;
  }
  if (!GetFileSizeEx(f.handle.get(), &size)) SetWin32Error();
  else SetError(0);
  return static_cast<LONG>(size.QuadPart);
} catch (...) {
  return Failed<LONG>();
}

std::string DosFile::SEND(Str option) try {
  Instance& f = This(this);
  std::string text = Clip(option);
  Notify("SEND", f.name, 0, text.c_str());
  constexpr std::string_view key = "FILEBUFFERS=";
  // The match is case-sensitive and from the start: "FILEBUFFERS=8" answers "8", other options
  // answer an empty string.
  if (text.compare(0, key.size(), key) == 0) {
    f.fileBuffers = std::atol(text.c_str() + key.size());
    return std::to_string(f.fileBuffers);
  }
  return "";
} catch (...) {
  return Failed<std::string>();
}

void DosFile::CLOSE() try {
  Instance& f = This(this);
  Notify("CLOSE", f.name);
  if (!f.handle) return SetError(37);
  f.handle.reset();
  SetError(0);
} catch (...) {
  Failed();
}

void DosFile::REMOVE() try {
  Instance& f = This(this);
  Notify("REMOVE", f.name);
  // Closed first because OPEN may have denied delete sharing, which would make the deletion fail.
  f.handle.reset();
  if (!DeleteFileA(f.name.c_str())) return SetWin32Error();
  SetError(0);
} catch (...) {
  Failed();
}

void RemoveFile(Str name) try {
  std::string n = Clip(name);
  if (!n.empty()) DeleteFileA(n.c_str());
} catch (...) {
  Failed();
}

void RenameFile(Str from, Str to) try {
  std::string a = Clip(from), b = Clip(to);
  // Replaces an existing target, but without MOVEFILE_COPY_ALLOWED a move to another volume fails.
  if (!a.empty() && !b.empty()) MoveFileExA(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING);
} catch (...) {
  Failed();
}

}  // namespace host
