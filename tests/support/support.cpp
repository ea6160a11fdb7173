/*
 * Gives the tests what they need around the code under test: recorded messages, scratch folders
 * and environment values undone by destructors, plain file access, pictures read and written
 * through GDI+, and measures of the process itself. The picture helpers each construct an EngineOn
 * before any bitmap, so the bitmap is destroyed first and the engine shuts down last; keep that
 * order. Decoding ends in FromBitmap, whichever source the picture has. Folder paths are joined by
 * plain concatenation, so a folder passed around here has to end in a backslash. Failures mostly
 * come back as an empty or false result.
 */
#include "support.h"

#include <gdiplus.h>
#include <objidl.h>
#include <psapi.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "base/handles.h"

namespace testing_support {

// The list is built on first use and lives until the program ends, so entries from one test are
// still there in the next unless the vector is cleared through this reference.
std::vector<ShownMessage>& Messages() {
  static std::vector<ShownMessage> messages;
  return messages;
}

void RecordMessages() {
  // The callback finds the list through Messages(), so it captures nothing and the context pointer
  // can be null. Text and caption are copied into strings, and neither may be null.
  host::SetMessageSink(
      [](const char* text, const char* caption, long icon, void*) {
        Messages().push_back({text, caption, icon});
      },
      nullptr);
}

namespace {
// The process id keeps programs running side by side apart, the counter keeps calls within one
// process apart: the third call in process 420 with stem "a_" gives "a_420_3".
std::string Unique(const std::string& stem) {
  static int counter = 0;
  return stem + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++counter);
}

// Works depth first, because RemoveDirectoryA takes only an empty folder. Files that cannot be
// deleted are passed over, and their folder then stays.
void RemoveTree(const std::string& dir) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = fd.cFileName;
      // Following these two entries would recurse into the same folder or its parent. In a
      // do-while, continue still evaluates the condition, so the search moves on.
      if (name == "." || name == "..") continue;
      std::string full = dir + name;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(full + "\\");
      } else {
        // DeleteFileA refuses a read-only file, so the attribute is cleared first.
        SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(full.c_str());
      }
    } while (FindNextFileA(h, &fd));
    // An open search handle keeps the folder in use, so it is closed before the folder is removed.
    FindClose(h);
  }
  RemoveDirectoryA(dir.c_str());
}

Pixels FromBitmap(Gdiplus::Bitmap& bmp) {
  Pixels p;
  if (bmp.GetLastStatus() != Gdiplus::Ok) return p;
  int w = static_cast<int>(bmp.GetWidth()), h = static_cast<int>(bmp.GetHeight());
  if (w <= 0 || h <= 0) return p;
  Gdiplus::Rect rect(0, 0, w, h);
  Gdiplus::BitmapData data;
  if (bmp.LockBits(&rect, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) !=
      Gdiplus::Ok)
    return p;
  // The size is set only once the lock has succeeded, so every failure above returns a picture
  // whose empty() is true.
  p.width = w;
  p.height = h;
  p.argb.resize(static_cast<size_t>(w) * h);
  // Copies by Stride, which GDI+ may make negative for bottom-up storage; the signed cast keeps
  // the row offset right in that case.
  for (int y = 0; y < h; ++y)
    std::memcpy(&p.argb[static_cast<size_t>(y) * w],
                static_cast<char*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride,
                static_cast<size_t>(w) * 4);
  bmp.UnlockBits(&data);
  return p;
}

std::wstring Wide(const std::string& s) {
  std::wstring w(s.size() + 1, L'\0');
  int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, w.data(), static_cast<int>(w.size()));
  // With a length of -1 the count includes the closing null: "a.png" gives 6 and is cut to 5. A
  // failed conversion gives an empty string.
  w.resize(n > 0 ? n - 1 : 0);
  return w;
}

// Finds the encoder by MIME type, so "x.JPG" is looked up as "image/jpeg". A name without a dot is
// taken whole as the extension, since npos + 1 is 0. The engine must be running.
bool EncoderFor(const std::string& file, CLSID* clsid) {
  std::string ext = file.substr(file.rfind('.') + 1);
  for (char& c : ext) c = static_cast<char>(tolower(c));
  std::wstring mime = L"image/" + Wide(ext == "jpg" ? "jpeg" : ext == "tif" ? "tiff" : ext);
  UINT count = 0, size = 0;
  Gdiplus::GetImageEncodersSize(&count, &size);
  // The size is in bytes and exceeds count structures, because the strings that MimeType points to
  // lie in the same block. The block must therefore outlive the search.
  std::vector<char> block(size);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(block.data());
  Gdiplus::GetImageEncoders(count, size, codecs);
  for (UINT i = 0; i < count; ++i)
    if (mime == codecs[i].MimeType) {
      *clsid = codecs[i].Clsid;
      return true;
    }
  return false;
}
}  // namespace

ScratchDir::ScratchDir() {
  // Wine reuses process ids soon, and a folder an earlier process could not empty (the engine
  // keeps some damaged pictures open until the process ends) may still be there: a folder
  // counts only when this call made it.
  do path_ = TempDir() + Unique("orvix_test_") + "\\";
  while (!CreateDirectoryA(path_.c_str(), nullptr) && GetLastError() == ERROR_ALREADY_EXISTS);
}

// Inside an OwnTempDir, TMP has already been restored when this runs, since members are destroyed
// in reverse order.
ScratchDir::~ScratchDir() { RemoveTree(path_); }

EnvironmentOverride::EnvironmentOverride(std::string name, const std::string& value)
    : name_(std::move(name)) {
  char buffer[32768];
  DWORD n = GetEnvironmentVariableA(name_.c_str(), buffer, sizeof buffer);
  // The call returns 0 for a missing variable and the needed size when the buffer is too small, so
  // only a result below the buffer size means that text was copied.
  had_ = n > 0 && n < sizeof buffer;
  if (had_) old_.assign(buffer, n);
  SetEnvironmentVariableA(name_.c_str(), value.c_str());
}

EnvironmentOverride::~EnvironmentOverride() {
  // A null value removes the variable. Nested overrides of one name must end in reverse order, or
  // an older value comes back too late.
  SetEnvironmentVariableA(name_.c_str(), had_ ? old_.c_str() : nullptr);
}

// One engine start per helper call: tests never leave the engine running for the library.
EngineOn::EngineOn() {
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&token_, &input, nullptr);
}

EngineOn::~EngineOn() { Gdiplus::GdiplusShutdown(token_); }

std::vector<std::string> OwnTempDir::files() const {
  auto names = ListFiles(dir_.path(), "*");
  // Folders are the tests' own scratch folders; the library makes only files.
  std::erase_if(names, [this](const std::string& n) {
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so it is ruled out
    // first; a file that vanished after the listing keeps its name in the result.
    DWORD attributes = GetFileAttributesA((dir_.path() + n).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  });
  std::sort(names.begin(), names.end());
  return names;
}

// A missing file and an empty one both give an empty string. Sharing for writing lets a file be
// read while another handle still has it open for writing.
std::string ReadFile(const std::string& name) {
  std::string bytes;
  HANDLE h = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  DWORD size = GetFileSize(h, nullptr), got = 0;
  bytes.resize(size);
  if (size) ::ReadFile(h, bytes.data(), size, &got, nullptr);
  bytes.resize(got);
  CloseHandle(h);
  return bytes;
}

bool WriteFile(const std::string& name, const std::string& bytes) {
  HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  // Empty content skips the call; put stays 0 and equals the size, so creating an empty file
  // counts as success.
  BOOL ok = bytes.empty() || ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put,
                                         nullptr);
  CloseHandle(h);
  return ok && put == bytes.size();
}

bool FileExists(const std::string& name) {
  return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The names carry no folder, and "*" also yields "." and "..", which OwnTempDir::files drops as
// folders.
std::vector<std::string> ListFiles(const std::string& dir, const std::string& pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + pattern).c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do names.push_back(fd.cFileName);
  while (FindNextFileA(h, &fd));
  FindClose(h);
  return names;
}

std::string TempDir() {
  char buffer[MAX_PATH];
  DWORD n = GetTempPathA(sizeof buffer, buffer);
  return std::string(buffer, n);
}

std::string ExeDir() {
  char buffer[MAX_PATH];
  GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  std::string path = buffer;
  return path.substr(0, path.find_last_of('\\') + 1);
}

std::string FixturePath(const std::string& name) {
  return std::string(ORVIX_FIXTURES) + "\\" + name;
}

Pixels Decode(const std::string& file) {
  EngineOn engine;
  Gdiplus::Bitmap bmp(Wide(file).c_str());
  return FromBitmap(bmp);
}

Pixels DecodeBytes(const std::string& bytes) {
  EngineOn engine;
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!mem) return {};
  std::memcpy(GlobalLock(mem), bytes.data(), bytes.size());
  GlobalUnlock(mem);
  IStream* stream = nullptr;
  // TRUE hands the memory to the stream, which frees it on its last release; only the failure path
  // has to free it here.
  if (CreateStreamOnHGlobal(mem, TRUE, &stream) != S_OK) {
    GlobalFree(mem);
    return {};
  }
  Pixels p;
  {
    // The inner block destroys the bitmap before the stream is released, as GDI+ may read from the
    // stream for as long as the bitmap lives.
    Gdiplus::Bitmap bmp(stream);
    p = FromBitmap(bmp);
  }
  stream->Release();
  return p;
}

// p.argb must hold width * height pixels, since the rows are copied without a check. An extension
// without an encoder gives false.
bool Encode(const Pixels& p, const std::string& file) {
  EngineOn engine;
  Gdiplus::Bitmap bmp(p.width, p.height, PixelFormat32bppARGB);
  Gdiplus::Rect rect(0, 0, p.width, p.height);
  Gdiplus::BitmapData data;
  if (bmp.LockBits(&rect, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data) !=
      Gdiplus::Ok)
    return false;
  for (int y = 0; y < p.height; ++y)
    std::memcpy(static_cast<char*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride,
                &p.argb[static_cast<size_t>(y) * p.width], static_cast<size_t>(p.width) * 4);
  // Unlocking hands the written pixels back to the bitmap, so it has to come before Save.
  bmp.UnlockBits(&data);
  CLSID clsid;
  return EncoderFor(file, &clsid) && bmp.Save(Wide(file).c_str(), &clsid, nullptr) == Gdiplus::Ok;
}

// An F has no symmetry, so each turn or mirroring of it gives a different picture.
Pixels LetterF() {
  static const char* rows[] = {"       ", " ##### ", " #     ", " #     ", " ####  ",
                               " #     ", " #     ", " #     ", "       "};
  Pixels p;
  p.width = 7;
  p.height = 9;
  for (const char* row : rows)
    for (int x = 0; x < 7; ++x) p.argb.push_back(row[x] == '#' ? 0xFFFF0000 : 0xFF0000FF);
  return p;
}

std::string Metafile(bool enhanced) {
  HDC dc = enhanced ? CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr)
                    : CreateMetaFileA(nullptr);
  HBRUSH brush = CreateSolidBrush(RGB(200, 40, 10));
  HGDIOBJ old = SelectObject(dc, brush);
  Rectangle(dc, 0, 0, 60, 40);
  Ellipse(dc, 10, 5, 50, 35);
  // GDI does not properly delete a brush still selected into a device context, so the old one goes
  // back first.
  SelectObject(dc, old);
  DeleteObject(brush);
  std::string bytes;
  if (enhanced) {
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    bytes.resize(GetEnhMetaFileBits(emf, 0, nullptr));
    GetEnhMetaFileBits(emf, bytes.size(), reinterpret_cast<BYTE*>(bytes.data()));
    DeleteEnhMetaFile(emf);
    return bytes;
  }
  HMETAFILE wmf = CloseMetaFile(dc);
  bytes.resize(GetMetaFileBitsEx(wmf, 0, nullptr));
  GetMetaFileBitsEx(wmf, bytes.size(), bytes.data());
  DeleteMetaFile(wmf);
  // The placeable header that gives the engine the picture's size: 60 x 40 at 96 units an inch.
  std::string header;
  for (uint32_t v : {0x9AC6CDD7u, 0u, 60u << 16, 40u | 96u << 16, 0u})  // key, box, units an inch
    for (int i = 0; i < 4; ++i) header += static_cast<char>(v >> (8 * i));
  uint16_t check = 0;  // the XOR of the header's words
  // The casts to uint8_t stop a byte above 127 from being sign-extended into the upper half of the
  // word. For this header the result is 0x5765, stored low byte first as 65 57.
  for (size_t i = 0; i < header.size(); i += 2)
    check ^= static_cast<uint16_t>(static_cast<uint8_t>(header[i]) |
                                   static_cast<uint8_t>(header[i + 1]) << 8);
  return header + static_cast<char>(check) + static_cast<char>(check >> 8) + bytes;
}

long FreeGdiSlots() {
  std::vector<HBITMAP> made;
  // Reserved ahead so that the vector need not grow while the handle table is full.
  made.reserve(70000);
  while (HBITMAP b = CreateBitmap(1, 1, 1, 1, nullptr)) made.push_back(b);
  for (HBITMAP b : made) DeleteObject(b);
  return static_cast<long>(made.size());
}

// PagefileUsage is the process's private commit; this Wine leaves PrivateUsage at 0.
size_t PrivateBytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PagefileUsage;
}

std::string UnixPath(const std::string& windowsPath) {
  using Convert = char*(__cdecl*)(const WCHAR*);
  auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  // The export exists only in Wine's kernel32, so on Windows itself the result is empty.
  if (!convert) return {};
  std::wstring wide(windowsPath.begin(), windowsPath.end());
  char* unix = convert(wide.c_str());
  if (!unix) return {};
  std::string result = unix;
  HeapFree(GetProcessHeap(), 0, unix);
  return result;
}

// Sections {A, B} with layout {0, 1, 1} give 3 MB of addresses backed by 2 MB of memory: A, B, B.
// An index in layout that names no section makes at() throw.
ViewedBlock::ViewedBlock(const std::vector<std::string>& sections, const std::vector<int>& layout) {
  for (const std::string& bytes : sections) {
    orvix::UniqueKernelHandle section(
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, Piece, nullptr));
    orvix::UniqueView view(section ? MapViewOfFile(section.get(), FILE_MAP_WRITE, 0, 0, Piece)
                                   : nullptr);
    if (!view || bytes.size() > Piece) return;
    std::memcpy(view.get(), bytes.data(), bytes.size());
    sections_.push_back(std::move(section));
  }
  // A free stretch of address space, taken again by the views at once.
  char* at = static_cast<char*>(
      VirtualAlloc(nullptr, layout.size() * Piece, MEM_RESERVE, PAGE_NOACCESS));
  if (!at) return;
  // A view cannot be mapped into a reserved range, so the range is given up first. If something
  // else takes an address in between, that mapping fails and data() stays null.
  VirtualFree(at, 0, MEM_RELEASE);
  for (std::size_t i = 0; i < layout.size(); ++i) {
    views_.emplace_back(MapViewOfFileEx(sections_.at(static_cast<std::size_t>(layout[i])).get(),
                                        FILE_MAP_READ, 0, 0, Piece, at + i * Piece));
    if (!views_.back()) return;
  }
  // Set last, so a non-null data() means that every piece was mapped.
  data_ = at;
}

DWORD EndedProcessId() {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  char command[] = "cmd.exe /c exit";
  if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &si, &pi))
    return 0;
  orvix::UniqueKernelHandle process(pi.hProcess), thread(pi.hThread);
  // Without the wait the id could be returned while the process still runs.
  WaitForSingleObject(process.get(), INFINITE);
  return pi.dwProcessId;
}

}  // namespace testing_support
