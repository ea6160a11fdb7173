#include "file_names.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <set>
#include <tuple>

#include "base/handles.h"
#include "command_line.h"
#include "core/path_limit.h"
#include "core/write_failure.h"

namespace cli {

namespace {

// Picture files of a folder: the endings the engine reads.
bool LooksLikePicture(const std::wstring& name) {
  static constexpr const wchar_t* endings[] = {L".bmp", L".dib", L".jpg", L".jpeg", L".jpe",
                                               L".png", L".gif", L".tif", L".tiff", L".ico",
                                               L".emf", L".wmf"};
  std::size_t dot = name.rfind(L'.');
  if (dot == std::wstring::npos) return false;
  std::wstring e = name.substr(dot);
  return std::any_of(std::begin(endings), std::end(endings),
                     [&](const wchar_t* x) { return _wcsicmp(e.c_str(), x) == 0; });
}

// Windows orders names without regard to case; equal ones keep a fixed order.
bool Before(const std::wstring& a, const std::wstring& b) {
  int c = _wcsicmp(a.c_str(), b.c_str());
  return c != 0 ? c < 0 : a < b;
}

// Calls visit(name, attributes) for every entry of a search, "." and ".." left out.
template <class Visit>
void Search(const std::wstring& pattern, Visit visit) {
  WIN32_FIND_DATAW data;
  auto search = orvix::OwnedSearch(FindFirstFileW(pattern.c_str(), &data));
  if (!search) return;
  do {
    std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") visit(name, data.dwFileAttributes);
  } while (FindNextFileW(search.get(), &data));
}

// A folder's identity: its volume and its file index, the same through any name or link.
struct FolderId {
  DWORD volume = 0, high = 0, low = 0;
  bool operator<(const FolderId& o) const {
    return std::tie(volume, high, low) < std::tie(o.volume, o.high, o.low);
  }
};

std::optional<FolderId> Identity(const std::string& folder) {
  auto h = orvix::OwnedFile(CreateFileW(Wide(folder).c_str(), 0,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  // Some network file systems give every file the index 0: no identity, then.
  if (!h || !GetFileInformationByHandle(h.get(), &info) ||
      !(info.nFileIndexHigh | info.nFileIndexLow))
    return std::nullopt;
  return FolderId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

// A walk of a folder: a link or junction inside is not followed, a folder reached twice by
// other ways is walked the first time only, and the folder left out (a batch's destination
// inside its source) not at all. A folder without an identity is walked: links are still
// not followed, so the walk still ends.
struct Walk {
  std::string root;
  bool recursive;
  std::set<FolderId> seen;
  std::vector<Found> found;

  void Collect(const std::string& subfolder) {
    const std::string here = Join(root, subfolder);
    std::vector<std::wstring> files, folders;
    Search(Wide(Join(here, "*")), [&](const std::wstring& name, DWORD attributes) {
      if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (LooksLikePicture(name)) files.push_back(name);
      } else if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        folders.push_back(name);
      }
    });
    std::sort(files.begin(), files.end(), Before);
    std::sort(folders.begin(), folders.end(), Before);
    for (const std::wstring& f : files) found.push_back({Join(here, Utf8(f)), subfolder});
    if (!recursive) return;
    for (const std::wstring& f : folders) {
      const std::string next = Join(subfolder, Utf8(f)) + "\\";
      auto id = Identity(Join(root, next));
      if (!id || seen.insert(*id).second) Collect(next);
    }
  }
};

}  // namespace

std::wstring Wide(const std::string& utf8) {
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
  return w;
}

std::string Utf8(const std::wstring& wide) {
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), s.data(), n,
                      nullptr, nullptr);
  return s;
}

std::vector<std::string> CommandLineArguments() {
  std::vector<std::string> args;
  for (const std::wstring& arg : SplitCommandLine(GetCommandLineW())) args.push_back(Utf8(arg));
  return args;
}

namespace {

// The name in the ANSI code page, exactly; nothing when it has characters that code page lacks.
std::optional<std::string> InCodePage(const std::string& name) {
  const UINT page = GetACP();
  if (page == CP_UTF8) return name;
  std::wstring wide = Wide(name);
  // No best-fit: "é" must not quietly become "e", nor "照" a "?" that names another file.
  BOOL lost = FALSE;
  int n = WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, wide.data(),
                              static_cast<int>(wide.size()), nullptr, 0, nullptr, &lost);
  if (lost || (n == 0 && !wide.empty())) return std::nullopt;
  std::string text(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                      text.data(), n, nullptr, &lost);
  if (lost) return std::nullopt;
  return text;
}

}  // namespace

std::optional<std::string> LibraryName(const std::string& name) {
  std::optional<std::string> text = InCodePage(name);
  if (text && !orvix::NameTooLong(*text).empty()) return std::nullopt;
  return text;
}

std::string Unreachable(const std::string& name) {
  if (std::optional<std::string> text = InCodePage(name))
    return name + ": " + orvix::NameTooLong(*text);
  return name + ": the name has characters that this system's code page (" +
         std::to_string(GetACP()) + ") cannot carry; rename it or use a short name";
}

bool Exists(const std::string& name) {
  return GetFileAttributesW(Wide(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::string& name) {
  DWORD a = GetFileAttributesW(Wide(name).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool MakeFolders(const std::string& folder) {
  if (folder.empty() || IsFolder(folder)) return true;
  std::size_t cut = folder.find_last_of("\\/", folder.find_last_not_of("\\/"));
  if (cut != std::string::npos && cut > 0 && !MakeFolders(folder.substr(0, cut))) return false;
  return CreateDirectoryW(Wide(folder).c_str(), nullptr) || IsFolder(folder);
}

std::optional<std::string> WhyNotWritable(const std::string& file, const std::string& libraryName) {
  std::wstring name = Wide(file);
  bool existed = Exists(file);
  if (!orvix::OwnedFile(CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, existed ? OPEN_EXISTING : CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr))) {
    const DWORD error = GetLastError();
    std::string reason = orvix::WriteFailureReason(libraryName, error);
    if (reason == "in use") return std::nullopt;
    return file + ": cannot be written: " + reason;
  }
  // Closed at once, so that a new file can be deleted.
  if (!existed) DeleteFileW(name.c_str());
  return std::nullopt;
}

std::wstring Key(const std::string& name) {
  std::wstring wide = Wide(name);
  DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  full.resize(n);
  if (full.empty()) full = wide;
  CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
  return full;
}

bool HasWildcards(const std::string& name) {
  return name.find_first_of("*?") != std::string::npos;
}

std::vector<Found> Matching(const std::string& pattern) {
  std::size_t cut = pattern.find_last_of("\\/:");
  std::string folder = cut == std::string::npos ? "" : pattern.substr(0, cut + 1);
  std::vector<std::wstring> names;
  Search(Wide(pattern), [&](const std::wstring& name, DWORD attributes) {
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(name);
  });
  std::sort(names.begin(), names.end(), Before);
  std::vector<Found> found;
  for (const std::wstring& n : names) found.push_back({folder + Utf8(n), ""});
  return found;
}

std::vector<Found> PicturesIn(const std::string& folder, bool recursive,
                              const std::string& leftOut) {
  Walk walk{folder, recursive, {}, {}};
  for (const std::string& f : {folder, leftOut})
    if (auto id = f.empty() ? std::nullopt : Identity(f)) walk.seen.insert(*id);
  walk.Collect("");
  return std::move(walk.found);
}

std::string Stem(const std::string& name) {
  std::size_t cut = name.find_last_of("\\/:");
  std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
  std::size_t dot = last.rfind('.');
  return dot == std::string::npos || dot == 0 ? last : last.substr(0, dot);
}

std::string Join(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  bool slash = a.back() == '\\' || a.back() == '/';
  return slash ? a + b : a + "\\" + b;
}

}  // namespace cli
