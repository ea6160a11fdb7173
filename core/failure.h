// The one handler at the end of every export of the library.
//
// Each module of a process links its own C++ run time, so an exception that left one would
// find no handler and end the process: every operation ends in `catch (...) { return Failed(); }`
// (or `Failed();` where it returns nothing), which shows what went wrong in the host's message
// box and gives the operation's failure value.
#pragma once

#include "hostrt.h"

namespace orvix {

constexpr host::LONG OutOfMemory = 8;  // the host's error code for memory

// Only within a catch block. Returns outOfMemory when memory ran out, otherwise 0.
host::LONG Failed(host::LONG outOfMemory = 0) noexcept;

}  // namespace orvix
