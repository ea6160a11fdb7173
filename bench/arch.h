// The architecture of a bench program, shown in each of its lines of figures: scripts/bench.sh
// runs every architecture's build and prints their lines beside each other.
#pragma once

#ifdef _WIN64
constexpr const char* BenchArch = "x64";
#else
constexpr const char* BenchArch = "x86";
#endif
