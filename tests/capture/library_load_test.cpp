// The file that the library reserves while it is loaded, watched from a process of its own.
#include <regex>
#include <sstream>

#include "support.h"

using testing_support::FileExists;
using testing_support::ListFiles;
using testing_support::ScratchDir;

namespace {

struct Seen {
  DWORD exitCode = ~0u;
  std::vector<std::string> lines;  // "name size" of each Bcr file while loaded
};

// Runs the loader program with the temporary directory tmp, in the current directory cwd; the
// files of the folder also (when given) are reported too.
Seen LoadAndFree(std::string tmp, const std::string& cwd, const std::string& report,
                 std::string also = {}) {
  // A backslash before the closing quote would escape it.
  while (!tmp.empty() && tmp.back() == '\\') tmp.pop_back();
  std::string command = "\"" + testing_support::ExeDir() + "capture_library_load.exe\" \"" +
                        tmp + "\" \"" + report + "\"";
  while (!also.empty() && also.back() == '\\') also.pop_back();
  if (!also.empty()) command += " \"" + also + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  Seen seen;
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, cwd.c_str(),
                      &si, &pi))
    return seen;
  WaitForSingleObject(pi.hProcess, 60000);
  GetExitCodeProcess(pi.hProcess, &seen.exitCode);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::istringstream in(testing_support::ReadFile(report));
  for (std::string line; std::getline(in, line);)
    seen.lines.push_back(line.substr(0, line.find('\r')));
  return seen;
}

TEST(LibraryLoad, ReservesOneEmptyBmpWhileLoadedAndRemovesItAtUnload) {
  ScratchDir tmp, work;
  Seen seen = LoadAndFree(tmp.path(), work.path(), work / "report.txt");
  ASSERT_EQ(seen.exitCode, 0u);
  ASSERT_EQ(seen.lines.size(), 1u);
  EXPECT_TRUE(std::regex_match(seen.lines[0], std::regex("Bcr[0-9A-Fa-f]{1,4}\\.bmp 0")))
      << seen.lines[0];
  EXPECT_EQ(ListFiles(tmp.path(), "*"), (std::vector<std::string>{".", ".."}))
      << "the reserved file (and its .tmp) are gone after unload";
}

TEST(LibraryLoad, WithoutATemporaryNameUnloadRemovesNothing) {
  ScratchDir work;
  // A temporary directory that does not exist yields no reserved name. Files in the current
  // directory that a name built from nothing could hit stay.
  for (const char* name : {".bmp", "Bcr.bmp"})
    ASSERT_TRUE(testing_support::WriteFile(work / name, "keep"));
  Seen seen = LoadAndFree(work / "missing\\", work.path(), work / "report.txt");
  ASSERT_EQ(seen.exitCode, 0u);
  EXPECT_TRUE(seen.lines.empty());
  for (const char* name : {".bmp", "Bcr.bmp"})
    EXPECT_EQ(testing_support::ReadFile(work / name), "keep") << name;
}

TEST(LibraryLoad, ATemporaryDirectoryTooLongForTheReservedNameGetsNoFile) {
  ScratchDir parent, work;
  // The reserved name cut to its field of 127 characters would be another name: in the
  // directory itself (120), or in its parent (150).
  for (size_t length : {120u, 150u}) {
    SCOPED_TRACE(length);
    std::string tmp = parent.path();
    tmp += std::string(length - tmp.size() - 1, 'd') + "\\";
    ASSERT_TRUE(CreateDirectoryA(tmp.c_str(), nullptr));
    Seen seen = LoadAndFree(tmp, work.path(), work / "report.txt", parent.path());
    ASSERT_EQ(seen.exitCode, 0u);
    EXPECT_EQ(seen.lines, std::vector<std::string>{});
    EXPECT_EQ(ListFiles(tmp, "*"), (std::vector<std::string>{".", ".."}));
    RemoveDirectoryA(tmp.c_str());
  }
}

}  // namespace
