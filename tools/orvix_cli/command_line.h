// The command line split into arguments by the rules of the system's CommandLineToArgvW, here
// so that the tool need not load shell32 (and all it brings) for that one call at start-up.
#pragma once

#include <string>
#include <vector>

namespace cli {

// The arguments after the program's name.
inline std::vector<std::wstring> SplitCommandLine(const wchar_t* s) {
  auto blank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
  // The program's name ends at its closing quote, or unquoted at the first white space.
  if (*s == L'"') {
    for (++s; *s;)
      if (*s++ == L'"') break;
  } else {
    while (*s && !blank(*s) && *s != L'\n' && *s != L'\r' && *s != L'\v' && *s != L'\f') ++s;
  }
  std::vector<std::wstring> args;
  while (true) {
    while (blank(*s)) ++s;
    if (!*s) return args;
    std::wstring arg;
    // quotes: 0 outside, 1 inside (a run of quotes counts on, every third a literal quote);
    // backslashes: those just read, kept until a quote decides what they mean.
    int quotes = 0;
    std::size_t backslashes = 0;
    for (; *s && (quotes || !blank(*s)); ++s) {
      if (*s == L'\\') {
        ++backslashes;
        arg += L'\\';
        continue;
      }
      if (*s != L'"') {
        backslashes = 0;
        arg += *s;
        continue;
      }
      // 2n backslashes and a quote: n backslashes and the quote opens or closes; 2n + 1: n
      // backslashes and a literal quote.
      arg.resize(arg.size() - backslashes / 2 - backslashes % 2);
      if (backslashes % 2) {
        arg += L'"';
      } else {
        ++quotes;
        // Each further quote straight after: every third counted one is a literal quote.
        while (s[1] == L'"') {
          ++s;
          if (++quotes == 3) {
            arg += L'"';
            quotes = 0;
          }
        }
        if (quotes == 2) quotes = 0;
      }
      backslashes = 0;
    }
    args.push_back(std::move(arg));
  }
}

}  // namespace cli
