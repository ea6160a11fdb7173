#include "convert/staging.h"

#include <climits>

#include "base/handles.h"

namespace orvix {

host::SHORT ControlNumberOf(host::Str source) {
  if (!host::Numeric(source)) return 0;
  double value = host::NumberOf(source);
  if (value <= 0) return 0;
  return static_cast<host::SHORT>(static_cast<long long>(value));
}

TempFile StageControlPicture(host::SHORT control) {
  TempFile staged(ReserveTempName());
  if (staged.empty()) return staged;
  auto memory = reinterpret_cast<HGLOBAL>(host::PropAddress(nullptr, control,
                                                            host::prop::PictureMemory));
  SIZE_T size = memory ? GlobalSize(memory) : 0;
  if (size == 0) return staged;
  // _hwrite counts in a long: on x64 a larger block would be written as its low bits' worth.
  if (size > static_cast<SIZE_T>(LONG_MAX)) return {};
  // The reserved file itself is written (_lcreat empties it): its name is never given back
  // for another caller to take before the copy is made.
  UniqueLfile file(_lcreat(staged.name().c_str(), 0));
  GlobalLockGuard bytes(memory);
  if (!file || !bytes.get() ||
      _hwrite(file.get(), static_cast<LPCCH>(bytes.get()), static_cast<long>(size)) !=
          static_cast<long>(size))
    return {};  // no picture rather than part of one
  return staged;
}

}  // namespace orvix
