#!/usr/bin/env bash
# Installs what is missing, builds Orvix and runs its demo under Wine and Xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVIX_BUILD_DIR:-$root/build}

"$root/scripts/prepare.sh" "$build"

export WINEPREFIX=$build/wineprefix WINEDEBUG=-all
if [ ! -f "$build/bin/demo.exe" ]; then
  echo "run.sh: the demo is not built yet" >&2
  exit 1
fi
# The demo writes its pictures there (a Linux path is fine: the demo maps it to Wine's Z:).
out=${ORVIX_DEMO_OUTPUT:-$build/demo-output}
status=0
# A wineserver left from an earlier run keeps the desktop on that run's X display: end it first.
xvfb-run -a -s "-screen 0 1024x768x24" sh -c \
  'wineserver -k >/dev/null 2>&1; wineserver -w; exec wine "$0" "$@"' \
  "$build/bin/demo.exe" "$out" "$@" || status=$?
echo "run.sh: the demo's pictures are in $out (snapshot_*.png show its windows)"
exit $status
