#!/usr/bin/env bash
# Makes the release zip, orvix-VERSION-windows.zip, in release/ (or the folder $1): builds the
# x86 build into build/ and the x64 one into build-x64/ (prepare.sh, as test.sh does), and packs
# the install trees of both into the zip's one folder (CPack, cmake/release.cmake).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/release}")
. "$root/scripts/build-folders.sh"
x86=$(build_folder x86) x64=$(build_folder x64)
ORVIX_ARCH=x86 "$root/scripts/prepare.sh" "$x86"
ORVIX_ARCH=x64 "$root/scripts/prepare.sh" "$x64"
echo "package.sh: packing both builds into $out"
mkdir -p "$out"
rm -f "$out"/orvix-*-windows.zip
log=$out/cpack.log
if ! ORVIX_X86_BUILD=$x86 ORVIX_X64_BUILD=$x64 \
     cpack --config "$root/cmake/release.cmake" -B "$out" >"$log" 2>&1; then
  cat "$log"
  echo "package.sh: CPack failed" >&2
  exit 1
fi
rm -rf "$out/_CPack_Packages" "$log"
echo "package.sh: made $(ls "$out"/orvix-*-windows.zip)"
