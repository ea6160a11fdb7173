#!/usr/bin/env bash
# Installs what building and testing Orvix needs on Debian: the i386 architecture, the mingw-w64
# cross compilers (i686 and x86-64), 32- and 64-bit Wine, Xvfb, the test tools, and the MSVC-style
# toolchain (clang, lld-link, llvm-dlltool, Wine's MSVC-compatible headers) that makes orvix.lib
# and tests it.
# With the argument bench, also what the benchmark compares against and measures with.
# Idempotent: quiet when everything is already there.
set -euo pipefail

packages=(g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine32:i386 wine64
          xvfb xauth cmake googletest imagemagick xclip python3 zzuf
          llvm lld clang libwine-dev)
[ "${1:-}" = bench ] && packages+=(libvips-tools time)

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
have_i386=0
dpkg --print-foreign-architectures | grep -qx i386 && have_i386=1
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ "$have_i386" = 1 ] && [ ${#missing[@]} = 0 ] && exit 0

echo "install-deps.sh: installing ${missing[*]:-the i386 architecture} (a minute or two)" >&2
[ "$have_i386" = 1 ] || as_root dpkg --add-architecture i386
export DEBIAN_FRONTEND=noninteractive
as_root apt-get update -qq >/dev/null
as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "install-deps.sh: installed" >&2
