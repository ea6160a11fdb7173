#!/usr/bin/env bash
# Makes the private Wine prefix in $1 (once), of the Wine architecture $2: win32 (the default) or
# win64, which runs 32- and 64-bit programs: window frames drawn by Wine itself, which
# also makes hiding and destroying windows take milliseconds instead of seconds.
set -euo pipefail
prefix=$(realpath -m "$1")  # Wine wants an absolute path
[ -f "$prefix/.orvix-ready" ] && exit 0
rm -rf "$prefix"
export WINEPREFIX=$prefix WINEARCH=${2:-win32} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
wineserver -w
touch "$prefix/.orvix-ready"
