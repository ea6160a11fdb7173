// WinINet bound by name on the first download: a process that never downloads never loads it,
// nor the socket and network libraries it brings, which are a good share of a short run's start.
#pragma once

#include <windows.h>
#include <wininet.h>

namespace orvix::web {

#define ORVIX_WEB_CALLS(X)                                                                     \
  X(HttpOpenRequestA) X(HttpQueryInfoA) X(HttpSendRequestA) X(InternetCloseHandle)             \
  X(InternetCombineUrlA) X(InternetConnectA) X(InternetCrackUrlA) X(InternetOpenA)             \
  X(InternetQueryDataAvailable) X(InternetReadFile) X(InternetSetOptionA)

struct Calls {
#define ORVIX_WEB_FIELD(name) decltype(&::name) name = nullptr;
  ORVIX_WEB_CALLS(ORVIX_WEB_FIELD)
#undef ORVIX_WEB_FIELD
};

// Every entry, once for the process; null when WinINet or one of its entries is missing.
const Calls* Bound();

// One entry called through the table; without WinINet it fails as a failed call does (a null
// handle or FALSE), with ERROR_MOD_NOT_FOUND as the thread's error.
template <auto Calls::*entry>
struct Call {
  template <class... A>
  auto operator()(A... a) const {
    const Calls* calls = Bound();
    using Result = decltype((calls->*entry)(a...));
    if (!calls) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return Result{};
    }
    return (calls->*entry)(a...);
  }
};

}  // namespace orvix::web

namespace orvix {
// Objects, not functions, under WinINet's own names: the download's code calls them unchanged,
// and no argument's type can bring the imported function back by argument-dependent lookup.
#define ORVIX_WEB_ENTRY(name) inline constexpr web::Call<&web::Calls::name> name{};
ORVIX_WEB_CALLS(ORVIX_WEB_ENTRY)
#undef ORVIX_WEB_ENTRY
}  // namespace orvix
