// The picture that DISPLAYIMAGE and DRAWIMAGE show: a file's, or in resource mode a resource's.
#pragma once

#include "core/engine.h"
#include "core/orvix.h"

namespace orvix {

// Resource mode (USERESOURCE set) reads the named resource, from RESOURCESDLLNAME's library
// when that is not blank, and blanks RESOURCESDLLNAME; otherwise the name is a file's. Needs a
// started engine scope. Empty when no picture could be made.
engine::Image SourceImage(ORVIX& object, host::Str name);

}  // namespace orvix
