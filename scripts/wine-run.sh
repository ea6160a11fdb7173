#!/usr/bin/env bash
# Runs a Windows program under Wine with the build's private prefix (CTest's emulator), in the
# prefix WINEPREFIX names (Wine's default, ~/.wine, when it names none). A 64-bit program needs a
# 64-bit (win64) prefix, which runs 32-bit ones too; in a win32 prefix Wine only says "Bad EXE
# format", so the runner says which prefix is wrong instead.
: "${WINEDEBUG:=-all}"
export WINEDEBUG
program=${1:-}
loader=wine
if [ -f "$program" ]; then
  # The PE header's offset lies at 0x3c; its machine field follows the 4-byte signature.
  header=$(od -An -tu4 -j60 -N4 "$program" 2>/dev/null | tr -d ' ')
  machine=$(od -An -tx2 -j$((${header:-0} + 4)) -N2 "$program" 2>/dev/null | tr -d ' ')
  if [ "$machine" = 8664 ]; then
    if grep -qs '^#arch=win32' "${WINEPREFIX:-$HOME/.wine}/system.reg"; then
      echo "wine-run.sh: $program is a 64-bit program, and the Wine prefix" \
           "${WINEPREFIX:-$HOME/.wine} is 32-bit (win32): set WINEPREFIX to a 64-bit one" \
           "(made with WINEARCH=win64), which runs 32-bit programs too" >&2
      exit 1
    fi
    # `wine` is the 32-bit loader: it runs a 64-bit program in a second process and gives 0 when
    # that one is killed (by the out-of-memory killer, say), which CTest would count as a pass.
    # The 64-bit loader runs the program itself, and gives its status. Wine builds with one
    # loader for both have no wine64.
    for candidate in "$(command -v wine64)" /usr/lib/wine/wine64; do
      if [ -x "$candidate" ]; then loader=$candidate; break; fi
    done
  fi
fi
exec "$loader" "$@"
