#!/usr/bin/env bash
# Makes the private 32-bit Wine prefix in $1 (once): window frames drawn by Wine itself, which
# also makes hiding and destroying windows take milliseconds instead of seconds.
set -euo pipefail
prefix=$(realpath -m "$1")  # Wine wants an absolute path
[ -f "$prefix/.orvix-ready" ] && exit 0
rm -rf "$prefix"
export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
wineserver -w
touch "$prefix/.orvix-ready"
