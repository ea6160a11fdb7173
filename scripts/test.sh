#!/usr/bin/env bash
# Installs what is missing, builds Orvix and its tests, and runs the tests under Wine and Xvfb;
# then runs the capture tests again on 8-bit (palette) and 16-bit displays, since what a capture
# writes depends on the display's depth; then the whole suite again on the strict engine
# (tests/strict_engine), which keeps rules of Windows' engine that Wine's does not. Extra
# arguments go to every ctest run (for example -R Capture). ORVIX_BUILD_DIR picks the build
# folder. Fails when any run fails or the strict engine recorded a fault.
# ./scripts/test.sh soak [args] runs the reliability suites at length instead (thousands of
# repetitions, the big thread run, the largest picture), with a longer time-out per test.
# Each run is announced; the last line says whether all of them passed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVIX_BUILD_DIR:-$root/build}

"$root/scripts/prepare.sh" "$build"

export WINEPREFIX=$build/wineprefix WINEDEBUG=-all
if [ "${1:-}" = soak ]; then
  shift
  export ORVIX_SOAK=1 ORVIX_TEST_TIMEOUT=${ORVIX_TEST_TIMEOUT:-1800}
  echo "test.sh: the reliability suites at length (about ten minutes)"
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$root/scripts/ctest-under-wine.sh" "$build" \
    -L reliability "$@"
fi
status=0
echo "test.sh: the tests on a display of depth 24"
xvfb-run -a -s "-screen 0 1024x768x24" "$root/scripts/ctest-under-wine.sh" "$build" "$@" || status=1
for depth in 8 16; do
  echo "test.sh: capture tests on a display of depth $depth"
  xvfb-run -a -s "-screen 0 1024x768x$depth" "$root/scripts/ctest-under-wine.sh" "$build" \
    -L capture "$@" || status=1
done
# The package test's application runs from its own install folder, away from the strict engine.
echo "test.sh: the suite on the strict engine"
faults=$build/strict-faults.log
rm -f "$faults"
WINEDLLOVERRIDES=gdiplus=n,b ORVIX_STRICT_FAULTS="Z:${faults//\//\\}" \
  xvfb-run -a -s "-screen 0 1024x768x24" "$root/scripts/ctest-under-wine.sh" "$build" \
  -LE package "$@" || status=1
if [ -s "$faults" ]; then
  echo "test.sh: the strict engine recorded faults:"
  cat "$faults"
  status=1
fi
if [ $status = 0 ]; then
  echo "test.sh: all test runs passed"
else
  echo "test.sh: FAILED: a run above has failed tests"
fi
exit $status
