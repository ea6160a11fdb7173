#include "run_tool.h"

#include <windows.h>

#include "base/handles.h"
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
  return orvix::OwnedFile(h);
}

}  // namespace

std::wstring Wide(const std::string& utf8) {
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n > 0 ? n : 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, w.data(), n);
  w.resize(w.size() - 1);
  return w;
}

Outcome RunTool(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                const std::function<bool()>& endWhen) {
  return RunProgram(testing_support::ExeDir() + "orvix.exe", args, environment, endWhen);
}

Outcome RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment,
                   const std::function<bool()>& endWhen, const std::string& desktop) {
  testing_support::ScratchDir dir;
  std::string command = Quote(program);
  for (const std::string& a : args) command += " " + Quote(a);

  // The child's environment: ours plus the extra entries, which replace ours of their names
  // (of two entries of one name the child may see either). The command line goes as wide text,
  // so that names outside this program's code page reach the tool.
  auto replaced = [&](std::wstring_view entry) {
    std::wstring_view name = entry.substr(0, entry.find(L'=', 1) + 1);
    for (const std::string& e : environment) {
      std::wstring extra = Wide(e);
      if (extra.size() >= name.size() &&
          _wcsnicmp(extra.c_str(), name.data(), name.size()) == 0)
        return true;
    }
    return false;
  };
  std::wstring block;
  if (wchar_t* env = GetEnvironmentStringsW()) {
    for (const wchar_t* p = env; *p; p += std::wcslen(p) + 1)
      if (!replaced(p)) block.append(p).push_back(L'\0');
    FreeEnvironmentStringsW(env);
  }
  for (const std::string& e : environment) block.append(Wide(e)).push_back(L'\0');
  block.push_back(L'\0');
  std::wstring wideCommand = Wide(command), wideDesktop = Wide(desktop);

  Outcome run;
  {
    orvix::UniqueKernelHandle out = Capture(dir / "out.txt"), err = Capture(dir / "err.txt");
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out.get();
    si.hStdError = err.get();
    if (!desktop.empty()) si.lpDesktop = wideDesktop.data();
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, wideCommand.data(), nullptr, nullptr, TRUE,
                        CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr, &si, &pi)) {
      run.err = "the program could not be started: error " + std::to_string(GetLastError());
      return run;
    }
    orvix::UniqueKernelHandle process(pi.hProcess), thread(pi.hThread);
    // A modal box or a hang shows as a time-out here, never as a pass.
    const DWORD step = endWhen ? 1 : 60000;
    DWORD state = WAIT_TIMEOUT;
    for (DWORD waited = 0; waited < 60000; waited += step) {
      if ((state = WaitForSingleObject(process.get(), step)) != WAIT_TIMEOUT) break;
      if (endWhen && endWhen()) {
        TerminateProcess(process.get(), Ended);
        state = WaitForSingleObject(process.get(), 60000);
        break;
      }
    }
    if (state == WAIT_OBJECT_0) {
      DWORD code = 0;
      GetExitCodeProcess(process.get(), &code);
      run.exitCode = static_cast<int>(code);
    } else {
      TerminateProcess(process.get(), 99);
    }
  }
  // The tool writes text in text mode: its lines end in CR LF, read here as LF.
  for (auto [text, file] : {std::pair{&run.out, "out.txt"}, std::pair{&run.err, "err.txt"}}) {
    *text = testing_support::ReadFile(dir / file);
    for (std::size_t at; (at = text->find("\r\n")) != std::string::npos;) text->erase(at, 1);
  }
  return run;
}

}  // namespace tool_test
