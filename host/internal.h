// What the host's own files share and do not export.
//
// Every module of a process links its own C++ run time, so an exception leaving an export of
// this one would find no handler and end the process. Every export that can throw therefore
// ends in `catch (...) { return Failed<Result>(); }`: the caller gets the empty result and
// ErrorCode() tells why.
#pragma once

#include <type_traits>

#include "hostrt.h"

namespace host {

void SetError(LONG code);
// Sets this thread's ErrorCode() for the exception being handled: 8 when memory ran out, 90 for
// anything else. Only within a catch block.
void SetFailureCode() noexcept;

template <class Result = void>
Result Failed() noexcept {
  SetFailureCode();
  if constexpr (!std::is_void_v<Result>) return Result{};
}

// Called when a thread ends: it has no target of its own any more.
void ForgetThreadTarget() noexcept;

}  // namespace host
