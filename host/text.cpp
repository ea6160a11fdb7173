// Text built-ins of the host.
#include <windows.h>

#include <cstdlib>
#include <mutex>
#include <random>

#include "internal.h"

namespace host {

std::string Clip(Str s) try {
  return std::string(s.clipped());
} catch (...) {
  return Failed<std::string>();
}

std::string Upper(Str s) try {
  std::string u(s.view());
  // Converts in place by length, so no terminator is needed; an empty string has nothing to
  // convert.
  if (!u.empty()) CharUpperBuffA(u.data(), static_cast<DWORD>(u.size()));
  return u;
} catch (...) {
  return Failed<std::string>();
}

std::size_t Len(Str s) { return s.clipped().size(); }

// Positions count from 1 and 0 means not found: "b" in "abcb" from start 3 searches from offset 2,
// finds offset 3 and returns 4.
std::size_t InString(Str needle, Str haystack, std::size_t start) {
  if (start == 0) start = 1;
  // Also keeps start - 1 inside the haystack; an empty haystack gives 0 even for an empty needle.
  if (start > haystack.size()) return 0;
  std::size_t at = haystack.view().find(needle.view(), start - 1);
  return at == std::string_view::npos ? 0 : at + 1;
}

namespace {
// Blanks, optional sign, digits with at most one decimal point (at least one digit), blanks.
bool ParseNumber(std::string_view s, double* value) {
  std::size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  while (n > i && s[n - 1] == ' ') --n;
  // Marks the sign, if there is one, so that the conversion below still sees it.
  std::size_t first = i;
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  bool digits = false, point = false;
  for (; i < n; ++i) {
    if (s[i] >= '0' && s[i] <= '9') digits = true;
    else if (s[i] == '.' && !point) point = true;
    else return false;
  }
  // Turns down blank text, a lone sign and a lone point.
  if (!digits) return false;
  // The copy gives strtod the terminator a view lacks. The scan above has already refused
  // exponents and hex, which strtod would accept.
  if (value) *value = std::strtod(std::string(s.substr(first, n - first)).c_str(), nullptr);
  return true;
}
}  // namespace

bool Numeric(Str s) { return ParseNumber(s.view(), nullptr); }

double NumberOf(Str s) try {
  double v = 0;
  return ParseNumber(s.view(), &v) ? v : 0;
} catch (...) {
  return Failed<double>();
}

bool Same(Str a, Str b) { return a.clipped() == b.clipped(); }

namespace {
std::string TwoDigits(int a, int b, int c) {
  char t[16];
  wsprintfA(t, "%02d%02d%02d", a, b, c);
  return t;
}
}  // namespace

std::string TodayD11() try {
  SYSTEMTIME t;
  GetLocalTime(&t);
  // 7 March 2024 gives "240307".
  return TwoDigits(t.wYear % 100, t.wMonth, t.wDay);
} catch (...) {
  return Failed<std::string>();
}

std::string NowT5() try {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return TwoDigits(t.wHour, t.wMinute, t.wSecond);
} catch (...) {
  return Failed<std::string>();
}

LONG Random(LONG low, LONG high) try {
  // The distribution requires low <= high; both ends can be drawn.
  if (high < low) std::swap(low, high);
  static std::mutex lock;
  static std::mt19937 engine(GetTickCount() ^ (GetCurrentProcessId() << 16));
  // Each draw changes the engine, which all threads share.
  std::lock_guard guard(lock);
  return std::uniform_int_distribution<LONG>(low, high)(engine);
} catch (...) {
  return Failed<LONG>();
}

FileNameParts FnSplit(Str path) try {
  std::string_view p = path.view();
  FileNameParts parts;
  if (p.size() >= 2 && p[1] == ':') {
    parts.drive = std::string(p.substr(0, 2));
    p.remove_prefix(2);
  }
  std::size_t slash = p.find_last_of("\\/");
  if (slash != std::string_view::npos) {
    parts.dir = std::string(p.substr(0, slash + 1));
    p.remove_prefix(slash + 1);
  }
  // The directory is already cut off, so its dots don't count: "C:\a.b\x.tar.gz" gives "C:",
  // "\a.b\", "x.tar" and ".gz".
  std::size_t dot = p.rfind('.');
  if (dot != std::string_view::npos) {
    parts.ext = std::string(p.substr(dot));
    p = p.substr(0, dot);
  }
  parts.name = std::string(p);
  return parts;
} catch (...) {
  return Failed<FileNameParts>();
}

}  // namespace host
