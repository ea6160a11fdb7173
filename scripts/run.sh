#!/usr/bin/env bash
# Installs what is missing, builds Orvix and runs its demo under Wine and Xvfb, on each
# architecture (scripts/each-arch.sh: x86 and x64 by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
passed="the demo passed"
. "$root/scripts/each-arch.sh"

"$root/scripts/prepare.sh" "$build"

export WINEPREFIX=$build/wineprefix WINEDEBUG=-all
if [ ! -f "$build/bin/demo.exe" ]; then
  echo "run.sh: the demo is not built yet" >&2
  exit 1
fi
# The demo writes its pictures there (a Linux path is fine: the demo maps it to Wine's Z:).
out=${ORVIX_DEMO_OUTPUT:-$build/demo-output}
echo "run.sh: running the demo on a virtual display (one line per step)"
# A wineserver left from an earlier run keeps the desktop on that run's X display: end it first.
# Wine's helper processes (the desktop among them) outlive the demo and hold the display:
# wait for them to go before the display does, or they report its loss.
status=0
xvfb-run -a -s "-screen 0 1024x768x24" sh -c \
  'wineserver -k >/dev/null 2>&1; wineserver -w; "$0" "$@"; s=$?; wineserver -w; exit $s' \
  "$root/scripts/wine-run.sh" "$build/bin/demo.exe" "$out" "$@" || status=$?
if [ $status = 0 ]; then
  echo "run.sh: the demo passed; its pictures are in $out (snapshot_*.png show its windows)"
else
  echo "run.sh: the demo FAILED (exit code $status); its pictures are in $out"
fi
exit $status
