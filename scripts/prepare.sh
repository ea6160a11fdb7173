#!/usr/bin/env bash
# Installs what is missing, configures and builds Orvix into the build folder $1 (the targets
# named after it, or everything), and makes the build's Wine prefix. ORVIX_DEPS names an extra
# group of packages for install-deps.sh (bench). Used by test.sh, run.sh and bench.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1; shift

"$root/scripts/install-deps.sh" ${ORVIX_DEPS:-}
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-mingw.cmake" \
      -DCMAKE_BUILD_TYPE=Release >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$build" -j"$(nproc)" "${targets[@]}" >"$build/build.log" 2>&1 ||
  { cat "$build/build.log"; echo "prepare.sh: build failed" >&2; exit 1; }
"$root/scripts/wine-prefix.sh" "$build/wineprefix"
