// The orvix command-line tool: commands, their options and help, and the exit codes scripts
// rely on. Text inside the tool is UTF-8; names reach the library through LibraryName.
#pragma once

#include <map>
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
  NoMemory = 5,      // a picture too large for the memory of this process
};

using Args = std::vector<std::string>;

// An option of a command: --name, and -letter when letter is not 0. value names what the
// option takes ("N", "DIR"); null for a flag.
struct Option {
  const char* name;
  char letter;
  const char* value;
  const char* help;
};

// The command line as a command receives it: its options by name (a flag's value is empty)
// and its operands in order.
struct Given {
  std::map<std::string, std::string> options;
  Args operands;
  bool has(const std::string& name) const { return options.count(name) != 0; }
  std::string value(const std::string& name) const {
    auto at = options.find(name);
    return at == options.end() ? std::string() : at->second;
  }
};

struct Command {
  const char* name;
  const char* usage;     // the synopsis, one or more lines
  const char* help;      // what it does
  std::vector<Option> options;
  const char* bash;      // examples for bash
  const char* cmd;       // the same for cmd.exe
  int (*run)(ORVIX& image, const Given& given);
  bool needsEngine;
};

const std::vector<Command>& Commands();

// The commands, a file each.
int RunConvert(ORVIX& image, const Given& given);  // convert.cpp
int RunGray(ORVIX& image, const Given& given);     // convert.cpp
int RunCapture(ORVIX& image, const Given& given);
int RunResource(ORVIX& image, const Given& given);
int RunClip(ORVIX& image, const Given& given);
int RunInfo(ORVIX& image, const Given& given);
int RunWindows(ORVIX& image, const Given& given);
const Command& Named(const char* name);

// Options every command takes.
const std::vector<Option>& CommonOptions();

// Sorts the command line into options and operands; BadArguments (after saying why, with the
// usage) for an option the command does not take or a value missing or given to a flag.
int Parse(const Command& command, const Args& args, Given& given);

// The formats the library writes, and the message for a destination of another extension.
inline constexpr char FormatList[] = "(bmp, jpg, jpeg, png, tif, tiff, gif)";
inline std::string NoFormat(const std::string& file) {
  return file + ": no format the library writes " + FormatList;
}

// Diagnostics go to standard error, prefixed with the tool's name; on a worker of a batch they
// are held for that file (see HeldMessages).
void Complain(const std::string& text);
// Shows the command's usage on standard error and gives BadArguments.
int Misuse(const Command& command, const std::string& why);
// The library's messages, sent to Complain.
void ToStandardError(const char* text, const char*, long, void*);

// While one lives, Complain on this thread adds to the text instead of printing it, so that a
// batch on several threads prints each file's messages in the files' order.
class HeldMessages {
 public:
  explicit HeldMessages(std::string& into);
  ~HeldMessages();
  HeldMessages(const HeldMessages&) = delete;
  HeldMessages& operator=(const HeldMessages&) = delete;

 private:
  std::string* previous_;
};

}  // namespace cli
