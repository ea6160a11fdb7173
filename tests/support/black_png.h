// A black 8-bit gray PNG of side x side that is small on disk whatever its side (a few hundred
// KB for 20000 x 20000), for pictures too large to hold.
#pragma once

#include <cstdint>
#include <string>

namespace testing_support {

std::string BlackPng(std::uint32_t side);

}  // namespace testing_support
