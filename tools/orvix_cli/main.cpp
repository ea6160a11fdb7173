// Entry point: the library's messages go to standard error instead of a message box, and each
// command gets its arguments after its name.
#include <cstdio>
#include <cstring>

#include "capi/orvix_c.h"
#include "cli.h"
#include "core/orvix.h"

namespace cli {

void Complain(const std::string& text) { std::fprintf(stderr, "orvix: %s\n", text.c_str()); }

namespace {

constexpr char ExitCodes[] =
    "Exit codes: 0 success, 1 bad arguments, 2 unreadable source, 3 failed write,\n"
    "4 imaging engine not available. A batch conversion gives the worst of its files.\n";

void ShowHelp(const Command& c, FILE* out) {
  std::fprintf(out, "usage: %s\n\n%s\n\n%s", c.usage, c.help, ExitCodes);
}

void ShowOverview(FILE* out) {
  std::fprintf(out, "usage: orvix COMMAND [ARGUMENTS]  (orvix COMMAND --help for one command)\n\n");
  for (const Command& c : Commands()) {
    std::string usage = c.usage;
    for (std::size_t at = 0; (at = usage.find("\n       ", at)) != std::string::npos; at += 3)
      usage.replace(at, 8, "\n  ");
    std::fprintf(out, "  %s\n", usage.c_str());
  }
  std::fprintf(out, "\n%s", ExitCodes);
}

void ToStandardError(const char* text, const char*, long, void*) {
  std::string t(text);
  for (char& ch : t)
    if (ch == '|') ch = '\n';
  Complain(t);
}

}  // namespace

int Misuse(const Command& command, const std::string& why) {
  Complain(why);
  std::fprintf(stderr, "usage: %s\n", command.usage);
  return BadArguments;
}

}  // namespace cli

int main(int argc, char** argv) {
  using namespace cli;
  host::SetMessageSink(ToStandardError, nullptr);
  if (argc < 2) {
    ShowOverview(stderr);
    return BadArguments;
  }
  std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    ShowOverview(stdout);
    return Success;
  }
  const Command* command = nullptr;
  for (const Command& c : Commands())
    if (name == c.name) command = &c;
  if (!command) {
    Complain("unknown command \"" + name + "\"");
    ShowOverview(stderr);
    return BadArguments;
  }
  Args args(argv + 2, argv + argc);
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") {
      ShowHelp(*command, stdout);
      return Success;
    }
  ORVIX* image = host::New<ORVIX>();
  if (!image) return NoEngine;
  int code = command->needsEngine && image->ENGINELOADED != 1 ? NoEngine
                                                              : command->run(*image, args);
  orvix_destroy(image);  // with the clipboard's owner window, if a copy made one
  return code;
}
