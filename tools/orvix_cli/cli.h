// The orvix command-line tool: commands, their help and the exit codes scripts rely on.
#pragma once

#include <string>
#include <vector>

class ORVIX;

namespace cli {

// Exit codes. A batch run gives the worst code of its files.
enum Exit : int {
  Success = 0,
  BadArguments = 1,  // unknown command or option, missing argument, a format not written
  Unreadable = 2,    // a source that is missing or no picture: file, resource, clipboard, window
  WriteFailed = 3,   // a destination that could not be written
  NoEngine = 4,      // the imaging engine could not be bound
};

using Args = std::vector<std::string>;

struct Command {
  const char* name;
  const char* usage;  // the synopsis, one or more lines
  const char* help;   // what it does
  int (*run)(ORVIX& image, const Args& args);
  bool needsEngine;
};

const std::vector<Command>& Commands();

// Diagnostics go to standard error, prefixed with the tool's name.
void Complain(const std::string& text);
// Shows the command's usage on standard error and gives BadArguments.
int Misuse(const Command& command, const std::string& why);

}  // namespace cli
