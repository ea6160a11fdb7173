#include "sources/web_download.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <limits>

#include "base/handles.h"
#include "core/canvas_limit.h"
#include "core/path_limit.h"
#include "core/picture_header.h"
#include "core/picture_structure.h"
#include "core/read_picture.h"
#include "core/temp_files.h"
#include "core/write_failure.h"
#include "sources/web_calls.h"

namespace orvix {

namespace {

inline void CloseInternet(HINTERNET h) { InternetCloseHandle(h); }
using UniqueInternet = Unique<HINTERNET, CloseInternet>;

constexpr char Agent[] = "Orvix";
constexpr DWORD Piece = 4096;
// WinINet has no limit of its own: a redirect loop would be followed for ever.
constexpr int MaxRedirects = 10;
// A piece of the body (or its end) must arrive within this time, or the download fails: a
// server that drips a byte now and then holds the caller's thread no longer than a silent one.
constexpr DWORD StallMs = 5000;
// A download, from its first request, may take 30 s and 1 s more for each 256 KiB (2 Mbit/s)
// that has arrived: a server that drips just fast enough for StallMs is stopped after about
// 30 s, however much it announced, while a large honest download only has to keep that pace
// (the largest, MaxBytes, within 66 minutes, 135 in a 64-bit process; over the loopback a
// 32-bit process takes 13 s).
constexpr ULONGLONG GraceMs = 30000;
constexpr unsigned long long PaceBytesPerSecond = 256 * 1024;
// The largest picture the library makes (core/canvas_limit.h): as an uncompressed 32-bit BMP,
// with room for its headers, no larger download can be a picture.
constexpr unsigned long long MaxBytes = MaxCanvasPixels * 4 + 1024;

// The handles of one download: the session, the connection to the server and the request,
// closed in the reverse order.
struct Connection {
  UniqueInternet internet;
  UniqueInternet server;
  UniqueInternet address;

  BYTE CLOSEDOWNLOAD() {
    address.reset();
    server.reset();
    internet.reset();
    return 1;
  }
  BYTE Fail(const char* message) {
    host::Message(message);
    return CLOSEDOWNLOAD();
  }
};

// No receive on the handle (and those made from it) waits longer than StallMs: a server that
// falls silent, before its headers or inside the body, fails the download.
bool BoundReceive(HINTERNET handle) {
  DWORD timeout = StallMs;
  return InternetSetOptionA(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
}

// A header of the answer as text, of any length; empty when the server did not send it.
std::string HeaderText(HINTERNET address, DWORD query) {
  std::string text(256, '\0');
  for (;;) {
    DWORD size = static_cast<DWORD>(text.size());
    if (HttpQueryInfoA(address, query, text.data(), &size, nullptr)) {
      text.resize(std::min<std::size_t>(size, text.size()));
      return text;
    }
    // On a short buffer the size needed comes back; it always grows, so that the loop ends.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
    text.resize(std::max<std::size_t>(size + 1, text.size() * 2));
  }
}

// The answer's status; 0 for addresses that are not HTTP, which have none to judge.
DWORD Status(HINTERNET address) {
  DWORD status = 0, size = sizeof status;
  HttpQueryInfoA(address, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                 nullptr);
  return status;
}

bool Redirect(DWORD status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Sends the request for one address on a connection of its own (in c.server and c.address).
// The receive time-out goes on the connection before the request: this Wine keeps it there
// only (not from the session, nor on a request already sent), and Windows keeps it on both.
bool Request(Connection& c, const std::string& url) {
  char host[INTERNET_MAX_HOST_NAME_LENGTH], user[256], password[256];
  char path[INTERNET_MAX_URL_LENGTH];
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host, parts.dwHostNameLength = sizeof host;
  parts.lpszUserName = user, parts.dwUserNameLength = sizeof user;
  parts.lpszPassword = password, parts.dwPasswordLength = sizeof password;
  parts.lpszUrlPath = path, parts.dwUrlPathLength = sizeof path;
  if (!InternetCrackUrlA(url.c_str(), 0, 0, &parts) ||
      (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS))
    return false;
  c.address.reset();
  c.server.reset(InternetConnectA(c.internet.get(), host, parts.nPort, *user ? user : nullptr,
                                  *password ? password : nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  if (!c.server || !BoundReceive(c.server.get())) return false;
  // Always from the server, and no copy in the user's cache: Windows answers a later request
  // from its cache (a picture replaced on the server would come back stale), and a download of
  // a gigabyte would be stored there twice.
  DWORD flags = INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_NO_UI | INTERNET_FLAG_RELOAD |
                INTERNET_FLAG_NO_CACHE_WRITE |
                (parts.nScheme == INTERNET_SCHEME_HTTPS ? INTERNET_FLAG_SECURE : 0);
  c.address.reset(HttpOpenRequestA(c.server.get(), "GET", *path ? path : "/", nullptr, nullptr,
                                   nullptr, flags, 0));
  return c.address && HttpSendRequestA(c.address.get(), nullptr, 0, nullptr, 0);
}

INTERNET_SCHEME Scheme(const std::string& url) {
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof parts;
  return InternetCrackUrlA(url.c_str(), 0, 0, &parts) ? parts.nScheme : INTERNET_SCHEME_UNKNOWN;
}

// Opens the address and follows its redirects, at most MaxRedirects of them; false when an
// answer did not come or a redirect went nowhere, too far or from https down to http.
bool OpenFollowing(Connection& c, std::string url) {
  for (int redirects = 0;; ++redirects) {
    if (!Request(c, url)) return false;
    if (!Redirect(Status(c.address.get()))) return true;
    std::string location = HeaderText(c.address.get(), HTTP_QUERY_LOCATION);
    char next[INTERNET_MAX_URL_LENGTH];
    DWORD size = sizeof next;
    if (redirects == MaxRedirects || location.empty() ||
        !InternetCombineUrlA(url.c_str(), location.c_str(), next, &size, ICU_NO_ENCODE) ||
        !RedirectAllowed(url, host::Str(next, size)))
      return false;
    url.assign(next, size);
  }
}

// Whether the answer can be taken as the file's bytes: a success status, and a body the way it
// is stored (WinINet leaves a compressed body compressed).
bool UsableAnswer(HINTERNET address) {
  DWORD status = Status(address);
  if (status != 0 && (status < 200 || status > 299)) return false;
  std::string encoding = host::Upper(HeaderText(address, HTTP_QUERY_CONTENT_ENCODING));
  return encoding.empty() || encoding == "IDENTITY";
}

// The announced length: -1 when none was announced, or it is no number; a number beyond
// what a long long holds (after any leading zeros) is as good as endless.
long long Announced(HINTERNET address) {
  std::string text = HeaderText(address, HTTP_QUERY_CONTENT_LENGTH);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return -1;
  std::size_t digits = text.find_first_not_of('0');
  if (digits == std::string::npos) return 0;
  if (text.size() - digits > 18) return std::numeric_limits<long long>::max();
  return std::stoll(text.substr(digits));
}

enum class Copy { Done, ReadFailed, WriteFailed };

// Appends the body to the open file in pieces. The body is whole only when it has all the
// announced length, is not empty (a 204 or an empty 200 is no picture), stays within MaxBytes,
// and keeps arriving: WinINet reports an early close as a plain end of data, and a chunked
// body cut inside a chunk the same way unless its last chunk came.
Copy CopyBody(HINTERNET address, host::DosFile& file, ULONGLONG start) {
  long long announced = Announced(address);
  if (announced > static_cast<long long>(MaxBytes)) return Copy::ReadFailed;
  DWORD piece = static_cast<DWORD>(std::min<std::size_t>(Piece, file.BufferSize()));
  unsigned long long total = 0, sincePiece = 0;
  ULONGLONG lastPiece = GetTickCount64();
  for (;;) {
    // This WinINet's read waits until the whole piece is there: asking for what has arrived
    // keeps each read short, so that a drip is noticed.
    DWORD ready = 0, got = 0;
    if (!InternetQueryDataAvailable(address, &ready, 0, 0)) return Copy::ReadFailed;
    DWORD want = ready == 0 ? piece : std::min(ready, piece);
    if (!InternetReadFile(address, file.BUFFER(), want, &got) || got > want)
      return Copy::ReadFailed;
    if (got == 0) break;
    file.ADD(got);
    if (host::ErrorCode() != 0) return Copy::WriteFailed;
    total += got;
    if (total > MaxBytes) return Copy::ReadFailed;
    ULONGLONG now = GetTickCount64();
    if ((sincePiece += got) >= piece) {
      sincePiece = 0;
      lastPiece = now;
    } else if (now - lastPiece > StallMs) {
      return Copy::ReadFailed;
    }
    if (now - start > GraceMs + total * 1000 / PaceBytesPerSecond) return Copy::ReadFailed;
  }
  if (total == 0) return Copy::ReadFailed;
  return announced >= 0 && total != static_cast<unsigned long long>(announced) ? Copy::ReadFailed
                                                                               : Copy::Done;
}

// Windows drops trailing dots, so a name of dots alone would be the directory or its parent.
bool Usable(const std::string& name) { return name.find_first_not_of('.') != std::string::npos; }

// Whether the file is a picture: one whose structure is possible and whose headers settle its
// facts is, without a decode (which would hold the whole download a second time, as pixels, on
// top of the engine's copy of its bytes); any other must make a picture in the engine.
bool JudgedAPicture(const std::string& file) {
  OpenedPictureFile opened(file);
  if (opened) {
    if (!PossibleStructure(opened.bytes())) return false;
    std::string kind;
    if (!FactsFromHeaders(opened.bytes(), kind).empty()) return true;
  }
  engine::Scope scope;
  return scope.started() && ReadPicture(file);
}

}  // namespace

std::string DownloadFileName(host::Str address) {
  std::string text = FirstCharacters(address, 511);
  std::size_t slash = text.rfind('/');
  if (slash == std::string::npos) return {};
  std::string name = FirstCharacters(text.substr(slash + 1), 200);
  for (char& c : name)
    if (std::string_view(":\"|><?*\\/ ").find(c) != std::string_view::npos) c = '_';
  return Usable(name) ? name : std::string();
}

bool RedirectAllowed(host::Str from, host::Str to) try {
  return Scheme(host::Clip(from)) != INTERNET_SCHEME_HTTPS ||
         Scheme(host::Clip(to)) != INTERNET_SCHEME_HTTP;
} catch (...) {
  return false;
}

bool Download::Keep() {
  // A replace is refused while any handle is open on the name, the one that a concurrent move
  // onto it holds for a moment among them: MoveOver tries again for a while.
  if (file.empty() || file.MoveOver(name)) return true;
  ReportWriteFailure(name, GetLastError());
  return false;
}

host::BYTE DOWNLOADTOTEMP(host::Str address, host::DosFile& INFILE, Download& download,
                          bool judgePicture) {
  download = Download();
  ULONGLONG start = GetTickCount64();
  std::string text = FirstCharacters(address, 511);
  Connection c;
  c.internet.reset(InternetOpenA(Agent, INTERNET_OPEN_TYPE_PRECONFIG, "", "", 0));
  if (!c.internet) return c.Fail("An error occurred calling InternetOpen function!");
  if (!OpenFollowing(c, text) || !UsableAnswer(c.address.get()))
    return c.Fail("An error occurred calling InternetOpenUrl function!");

  std::string name = DownloadFileName(address);
  if (name.empty()) return 0;
  std::string directory = TEMPDIRECTORY();
  std::string target = FirstCharacters(directory + name, 200);
  // The cut must leave a file of the temporary directory, never the directory or a sibling.
  if (target.size() <= directory.size() || !Usable(target.substr(directory.size()))) return 0;

  // The body goes to a file reserved beside its name first, so that a failed download never
  // replaces or leaves behind a picture under the final name, and the caller reads what it
  // fetched. Files that downloads and saves of ended processes left there go first.
  RemoveStaleBeside(directory);
  TempFile part = ReserveBeside(target);
  if (part.empty()) {
    ReportWriteFailure(target, GetLastError());
    return c.CLOSEDOWNLOAD();
  }
  INFILE.SetName(part.name());
  INFILE.CREATE();
  INFILE.OPEN(host::access::ReadWriteDenyWrite);
  if (host::ErrorCode() != 0) return 0;
  Copy copied = CopyBody(c.address.get(), INFILE, start);
  INFILE.CLOSE();
  if (copied == Copy::ReadFailed || (copied == Copy::Done && judgePicture &&
                                      host::ErrorCode() == 0 && !JudgedAPicture(part.name())))
    return c.Fail("An error occurred calling InternetOpenUrl function!");
  if (copied == Copy::WriteFailed || host::ErrorCode() != 0) return 0;
  download.file = std::move(part);
  download.name = target;
  return 0;
}

}  // namespace orvix
