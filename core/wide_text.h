// A file name as the engine takes it: WIDECONVERTER's UTF-16 block, owned.
#pragma once

#include <memory>

#include "core/dll_loader.h"

namespace orvix {

class WideText {
 public:
  explicit WideText(host::Str text) {
    WIDECONVERTER converter;
    WIDETEXT w = converter.STRINGTOWIDE(text);
    block_.reset(w.ADDRESS);
    size_ = w.SIZE;
  }
  // The text, or an empty one when the conversion failed.
  const wchar_t* get() const { return block_ ? block_.get() : L""; }
  explicit operator bool() const { return block_ != nullptr; }
  // Whether it holds at most n characters (and converted at all).
  bool fits(std::size_t n) const { return block_ && size_ / 2 - 1 <= n; }

 private:
  struct Release {
    void operator()(wchar_t* p) const { WIDECONVERTER::RELEASE(p); }
  };
  std::unique_ptr<wchar_t[], Release> block_;
  host::ULONG size_ = 0;
};

}  // namespace orvix
