// The one way the library reads a picture: its structure is checked first (see
// picture_structure.h), and its size against what the engine can decode (canvas_limit.h), and
// only then does the engine decode it.
#pragma once

#include <cstddef>
#include <string>

#include "core/engine.h"

namespace orvix {

// The file's picture; empty when its structure is impossible, its headers give a size past
// what the engine decodes, or the engine yields none. Needs a started engine scope.
engine::Image ReadPicture(const std::string& file);

// A picture from bytes in memory, as a copy that needs neither them nor the stream the engine
// read them from. Needs a started engine scope.
engine::Image ReadPicture(const void* bytes, std::size_t size);

}  // namespace orvix
