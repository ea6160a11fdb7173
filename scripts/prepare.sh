#!/usr/bin/env bash
# Installs what is missing, configures and builds Orvix into the build folder $1 (the targets
# named after it, or everything), and makes the build's Wine prefix, saying what it does at each
# step. ORVIX_DEPS names an extra group of packages for install-deps.sh (bench). ORVIX_ARCH picks
# the architecture, x86 (the default) or x64; a folder already configured keeps its own. Used by
# test.sh, run.sh, bench.sh and the orvix launcher.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1; shift
say() { echo "prepare.sh: $*"; }
. "$root/scripts/build-folders.sh"
arch=${ORVIX_ARCH:-$(configured_arch "$build")}
case $arch in
  x86) toolchain=toolchain-i686-mingw.cmake winearch=win32 ;;
  x64) toolchain=toolchain-x86_64-mingw.cmake winearch=win64 ;;
  *) echo "prepare.sh: ORVIX_ARCH is x86 or x64, not $arch" >&2; exit 2 ;;
esac

"$root/scripts/install-deps.sh" ${ORVIX_DEPS:-}
mkdir -p "$build"
log=$build/build.log
say "building for $arch into $build (the compiler's output goes to $log; the first build takes a few minutes)"
targets=()
for target in "$@"; do targets+=(--target "$target"); done
if ! { cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain" \
             -DCMAKE_BUILD_TYPE=Release &&
       cmake --build "$build" -j"$(nproc)" "${targets[@]}"; } >"$log" 2>&1; then
  tail -n 40 "$log"
  say "the build failed: above are the last lines of $log" >&2
  exit 1
fi
say "built"
if [ ! -f "$build/wineprefix/.orvix-ready" ]; then
  say "making the build's $winearch Wine prefix (once, about ten seconds)"
  "$root/scripts/wine-prefix.sh" "$build/wineprefix" "$winearch"
fi
