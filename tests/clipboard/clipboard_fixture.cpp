#include "clipboard_fixture.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace clipboard_tests {

using testing_support::ExeDir;
using testing_support::ListFiles;
using testing_support::UnixPath;

LONG CountingOrvix::CONVERTIMAGE(host::Str source, host::Str destination) {
  std::string to = host::Clip(destination);
  calls.push_back({host::Clip(source), to,
                   testing_support::FileExists(to) && testing_support::ReadFile(to).empty()});
  return ORVIX::CONVERTIMAGE(source, destination);
}

void ClipboardTest::SetUp() {
  testing_support::Messages().clear();
  window = host::OpenWindow("clipboard", 40, 40, 320, 240);
  host::AddImage(window, Control, 10, 10, 120, 90);
  orvix = host::New<CountingOrvix>();
  ASSERT_EQ(orvix->ENGINELOADED, 1);
}

void ClipboardTest::TearDown() {
  EXPECT_EQ(TempFilesLeft(), std::vector<std::string>());
  host::Dispose(orvix);
  host::CloseWindow(window);
}

void ClipboardTest::SetTempDir(const std::string& dir) {
  SetEnvironmentVariableA("TMP", dir.c_str());
}

std::vector<std::string> ClipboardTest::TempFilesLeft() const { return temp.files(); }

namespace {
bool OpenClipboardSoon() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (OpenClipboard(nullptr)) return true;
    Sleep(20);
  }
  return false;
}

struct Started {
  HANDLE process = nullptr;
  explicit operator bool() const { return process != nullptr; }
};

Started StartPeer(const std::string& arguments) {
  std::string command = "\"" + ExeDir() + "clipboard_peer.exe\" " + arguments;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi))
    return {};
  CloseHandle(pi.hThread);
  return {pi.hProcess};
}

// Waits for a process (or an event) while this thread answers its messages: the peer's clipboard
// calls can wait on what Wine's clipboard manager sends to the clipboard's owner, our window.
bool WaitPumping(HANDLE object) {
  DWORD until = GetTickCount() + 20000;
  for (;;) {
    DWORD now = GetTickCount();
    if (static_cast<LONG>(until - now) <= 0) return false;
    DWORD r = MsgWaitForMultipleObjects(1, &object, FALSE, until - now, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0) return true;
    if (r != WAIT_OBJECT_0 + 1) return false;
    host::Pump();
  }
}

int Finish(HANDLE process) {
  DWORD code = static_cast<DWORD>(-1);
  if (WaitPumping(process)) GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return static_cast<int>(code);
}

}  // namespace

void EmptyTheClipboard() {
  ASSERT_TRUE(OpenClipboardSoon());
  EmptyClipboard();
  CloseClipboard();
}

void PutText(const std::string& text) {
  ASSERT_TRUE(OpenClipboardSoon());
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  std::memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
  GlobalUnlock(memory);
  if (!SetClipboardData(CF_TEXT, memory)) GlobalFree(memory);
  CloseClipboard();
}

std::string ClipboardText() {
  if (!OpenClipboardSoon()) return {};
  std::string text;
  if (HANDLE memory = GetClipboardData(CF_TEXT)) {
    if (auto* p = static_cast<const char*>(GlobalLock(memory))) {
      text.assign(p, strnlen(p, GlobalSize(memory)));
      GlobalUnlock(memory);
    }
  }
  CloseClipboard();
  return text;
}

int RunPeer(const std::string& arguments) {
  Started peer = StartPeer(arguments);
  return peer ? Finish(peer.process) : -1;
}

Pixels PeerReadsTheClipboard(const std::string& scratchFile) {
  DeleteFileA(scratchFile.c_str());
  // The peer's status tells a clipboard it could not open (1) from one without a bitmap (2).
  int status = RunPeer("dump \"" + scratchFile + "\"");
  if (status != 0) {
    std::fprintf(stderr, "clipboard_peer dump ended with %d\n", status);
    return {};
  }
  return testing_support::Decode(scratchFile);
}

PeerHolds::PeerHolds(int milliseconds) {
  std::string name = "orvix_clipboard_held_" + std::to_string(GetCurrentProcessId());
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
  Started peer = StartPeer("hold " + std::to_string(milliseconds) + " " + name);
  process_ = peer.process;
  holding_ = peer && WaitPumping(ready);
  CloseHandle(ready);
}

PeerHolds::~PeerHolds() {
  if (process_) Finish(process_);
}

bool XclipOffers(const std::string& bmpFile) {
  std::string unixFile = UnixPath(bmpFile);
  if (unixFile.empty()) return false;
  EmptyTheClipboard();
  // Wine runs a Unix program that CreateProcess is given by its Unix path, with the command line
  // passed as it is (so the file too goes by its Unix path). No process handle comes back, so
  // the clipboard is watched instead. xclip stays in the background until another program owns
  // the X clipboard; its output goes to a file, not to the output pipe of whoever started us.
  std::string command = "/usr/bin/xclip -selection clipboard -t image/bmp -i " + unixFile;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE log = CreateFileA((bmpFile + ".xclip.log").c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                           CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = si.hStdOutput = si.hStdError = log;
  PROCESS_INFORMATION pi{};
  BOOL started =
      CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  CloseHandle(log);
  if (pi.hThread) CloseHandle(pi.hThread);
  if (pi.hProcess) CloseHandle(pi.hProcess);
  if (!started) return false;
  for (int wait = 0; wait < 250; ++wait) {
    if (IsClipboardFormatAvailable(CF_BITMAP)) return true;
    Sleep(20);
  }
  return false;
}

testing::AssertionResult SameColours(const Pixels& got, const Pixels& want) {
  if (got.width != want.width || got.height != want.height)
    return testing::AssertionFailure() << "size " << got.width << "x" << got.height
                                       << ", wanted " << want.width << "x" << want.height;
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x)
      if ((got.at(x, y) & 0xFFFFFF) != (want.at(x, y) & 0xFFFFFF))
        return testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is " << std::hex << got.at(x, y)
               << ", wanted " << want.at(x, y);
  return testing::AssertionSuccess();
}

std::string WritePicture(const Pixels& p, const std::string& file) {
  EXPECT_TRUE(testing_support::Encode(p, file)) << file;
  return testing_support::ReadFile(file);
}

}  // namespace clipboard_tests
