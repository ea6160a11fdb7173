#include "sources/web_download.h"

#include <algorithm>

#include "core/handles.h"
#include "sources/temp_files.h"

namespace orvix {

namespace {

constexpr char Agent[] = "Orvix";
constexpr DWORD Piece = 4096;

// The two handles of one download; the address handle closes before the session's.
struct Connection {
  UniqueInternet internet;
  UniqueInternet address;

  BYTE CLOSEDOWNLOAD() {
    address.reset();
    internet.reset();
    return 1;
  }
  BYTE Fail(const char* message) {
    host::Message(message);
    return CLOSEDOWNLOAD();
  }
};

// A number from the response headers, when the server sent it.
bool HeaderNumber(HINTERNET address, DWORD query, DWORD* value) {
  DWORD size = sizeof *value;
  return HttpQueryInfoA(address, query | HTTP_QUERY_FLAG_NUMBER, value, &size, nullptr) != FALSE;
}

// WinINet follows redirects itself, so this is the final answer. Addresses that are not HTTP
// have no status to judge.
bool ErrorStatus(HINTERNET address) {
  DWORD status = 0;
  return HeaderNumber(address, HTTP_QUERY_STATUS_CODE, &status) && (status < 200 || status > 299);
}

enum class Copy { Done, ReadFailed, WriteFailed };

// Appends the body to the open file in pieces. A body shorter than the length the server
// announced was cut off: WinINet reports the early close as a plain end of data.
Copy CopyBody(HINTERNET address, host::DosFile& file) {
  DWORD announced = 0;
  bool known = HeaderNumber(address, HTTP_QUERY_CONTENT_LENGTH, &announced);
  DWORD piece = static_cast<DWORD>(std::min<std::size_t>(Piece, file.BufferSize()));
  unsigned long long total = 0;
  for (;;) {
    DWORD got = 0;
    if (!InternetReadFile(address, file.BUFFER(), piece, &got) || got > piece)
      return Copy::ReadFailed;
    if (got == 0) break;
    file.ADD(got);
    if (host::ErrorCode() != 0) return Copy::WriteFailed;
    total += got;
  }
  return known && total < announced ? Copy::ReadFailed : Copy::Done;
}

// Windows drops trailing dots, so a name of dots alone would be the directory or its parent.
bool Usable(const std::string& name) { return name.find_first_not_of('.') != std::string::npos; }

}  // namespace

std::string DownloadFileName(host::Str address) {
  std::string text = host::Clip(address).substr(0, 511);
  std::size_t slash = text.rfind('/');
  if (slash == std::string::npos) return {};
  std::string name = host::Clip(text.substr(slash + 1, 200));
  for (char& c : name)
    if (std::string_view(":\"|><?*\\/ ").find(c) != std::string_view::npos) c = '_';
  return Usable(name) ? name : std::string();
}

host::BYTE DOWNLOADTOTEMP(host::Str address, host::DosFile& INFILE, std::string& downloadName) {
  downloadName.clear();
  std::string text = host::Clip(address).substr(0, 511);
  Connection c;
  c.internet.reset(InternetOpenA(Agent, INTERNET_OPEN_TYPE_PRECONFIG, "", "", 0));
  if (!c.internet) return c.Fail("An error occurred calling InternetOpen function!");
  c.address.reset(InternetOpenUrlA(c.internet.get(), text.c_str(), "", 0,
                                   INTERNET_FLAG_EXISTING_CONNECT, 0));
  if (!c.address || ErrorStatus(c.address.get()))
    return c.Fail("An error occurred calling InternetOpenUrl function!");

  std::string name = DownloadFileName(address);
  if (name.empty()) return 0;
  std::string directory = TEMPDIRECTORY();
  std::string target = host::Clip((directory + name).substr(0, 200));
  // The cut must leave a file of the temporary directory, never the directory or a sibling.
  if (target.size() <= directory.size() || !Usable(target.substr(directory.size()))) return 0;

  // The body goes to a reserved file first, so that a failed download never replaces or
  // leaves behind a picture under the final name.
  TempFile part(ReserveTempName());
  if (part.empty()) return 0;
  INFILE.SetName(part.name());
  INFILE.CREATE();
  INFILE.OPEN(host::access::ReadWriteDenyWrite);
  if (host::ErrorCode() != 0) return 0;
  Copy copied = CopyBody(c.address.get(), INFILE);
  INFILE.CLOSE();
  if (copied == Copy::ReadFailed)
    return c.Fail("An error occurred calling InternetOpenUrl function!");
  if (copied == Copy::WriteFailed || host::ErrorCode() != 0) return 0;
  if (!MoveFileExA(part.name().c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return 0;
  part.release();
  downloadName = target;
  return 0;
}

}  // namespace orvix
