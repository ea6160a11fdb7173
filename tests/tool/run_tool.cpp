#include "run_tool.h"

#include <windows.h>

#include "core/handles.h"
#include "support.h"

namespace tool_test {

namespace {

std::string Quote(const std::string& a) {
  if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) return a;
  std::string q = "\"";
  for (char c : a) q += c == '"' ? std::string("\\\"") : std::string(1, c);
  return q + "\"";
}

// An inheritable handle to a new file that the child writes.
orvix::UniqueKernelHandle Capture(const std::string& name) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0,
                         nullptr);
  return orvix::UniqueKernelHandle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

}  // namespace

Outcome RunTool(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
  testing_support::ScratchDir dir;
  std::string command = Quote(testing_support::ExeDir() + "orvix.exe");
  for (const std::string& a : args) command += " " + Quote(a);

  // The child's environment: ours plus the extra entries.
  std::string block;
  if (char* env = GetEnvironmentStringsA()) {
    for (const char* p = env; *p; p += std::strlen(p) + 1) block.append(p).push_back('\0');
    FreeEnvironmentStringsA(env);
  }
  for (const std::string& e : environment) block.append(e).push_back('\0');
  block.push_back('\0');

  Outcome run;
  {
    orvix::UniqueKernelHandle out = Capture(dir / "out.txt"), err = Capture(dir / "err.txt");
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out.get();
    si.hStdError = err.get();
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, block.data(),
                        nullptr, &si, &pi))
      return run;
    orvix::UniqueKernelHandle process(pi.hProcess), thread(pi.hThread);
    // A modal box or a hang shows as a time-out here, never as a pass.
    if (WaitForSingleObject(process.get(), 60000) == WAIT_OBJECT_0) {
      DWORD code = 0;
      GetExitCodeProcess(process.get(), &code);
      run.exitCode = static_cast<int>(code);
    } else {
      TerminateProcess(process.get(), 99);
    }
  }
  run.out = testing_support::ReadFile(dir / "out.txt");
  run.err = testing_support::ReadFile(dir / "err.txt");
  return run;
}

}  // namespace tool_test
