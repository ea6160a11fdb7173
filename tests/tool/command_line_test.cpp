// The tool splits its command line itself: every line must come apart as the system's own
// CommandLineToArgvW takes it apart.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/handles.h"
#include "tools/orvix_cli/command_line.h"

namespace {

// Starts at 1 because the system's list begins with the program name, which SplitCommandLine is
// expected to leave out. The strings lie in the one block that LocalFree releases, so they are
// copied before it. If the system call fails, the list is empty.
std::vector<std::wstring> BySystem(const std::wstring& line) {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::wstring> args;
  for (int i = 1; argv && i < count; ++i) args.push_back(argv[i]);
  LocalFree(argv);
  return args;
}

// The expected values come from the system at run time, so a new row needs only a label and a
// line.
TEST(CommandLine, SplitsEveryLineAsTheSystemDoes) {
  struct Row {
    const char* label;
    const wchar_t* line;
  };
  const Row rows[] = {
      {"the program alone", L"orvix.exe"},
      {"a quoted program with a space", L"\"C:\\my tools\\orvix.exe\" info a.png"},
      {"a quoted program, no space after it", L"\"orvix.exe\"info"},
      {"a program name with a backslash before its quote", L"\"C:\\dir\\\"x a"},
      {"blanks and tabs between and after", L"orvix  convert\t-q \t a.png  \t"},
      {"a quoted name with spaces", L"orvix info \"my pictures\\a b.png\""},
      {"quotes inside a word", L"orvix info ab\"c d\"ef"},
      {"an empty argument", L"orvix info \"\" b"},
      {"backslashes not before a quote", L"orvix C:\\a\\\\b\\\\\\c"},
      {"two backslashes and a quote", L"orvix \"C:\\dir\\\\\" next"},
      {"three backslashes and a quote", L"orvix a\\\\\\\"b c"},
      {"one backslash and a quote", L"orvix \\\"a\\\" b"},
      {"a doubled quote inside quotes", L"orvix \"a\"\"b\" c"},
      {"three and four quotes", L"orvix \"\"\" \"\"\"\" x"},
      {"five and six quotes", L"orvix \"\"\"\"\" y \"\"\"\"\"\" z"},
      {"an unclosed quote", L"orvix \"a b c"},
      {"a trailing backslash", L"orvix a\\"},
      {"non-ASCII text", L"orvix info \"\u7167\u7247 \u00e9.png\" \u0444"},
      {"option values joined and apart", L"orvix convert -qj2 --to=jpg --out \"o u t\" x"},
  };
  for (const Row& row : rows) {
    // Adds the row's label to a failure message, as all rows share one EXPECT_EQ.
    SCOPED_TRACE(row.label);
    EXPECT_EQ(cli::SplitCommandLine(row.line), BySystem(row.line));
  }
}

}  // namespace
