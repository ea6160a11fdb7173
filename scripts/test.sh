#!/usr/bin/env bash
# Installs what is missing, builds Orvix and its tests, and runs the tests under Wine and Xvfb;
# then runs the capture tests again on 8-bit (palette) and 16-bit displays, since what a capture
# writes depends on the display's depth; then the whole suite again on the strict engine
# (tests/strict_engine), which keeps rules of Windows' engine that Wine's does not. Extra
# arguments go to every ctest run (for example -R Capture). ORVIX_ARCH picks the architectures
# (x86 and x64 by default: scripts/each-arch.sh), ORVIX_BUILD_DIR the build folder. Fails when
# any run fails or the strict engine recorded a fault.
# ./scripts/test.sh soak [args] runs the reliability suites at length instead (thousands of
# repetitions, the big thread run, the largest picture), with a longer time-out per test.
# Each run is announced with the number of its tests, and one that would hold none of them is
# left out; the last line says whether all runs passed, or names those that failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
passed="all test runs passed"
. "$root/scripts/each-arch.sh"

"$root/scripts/prepare.sh" "$build"

export WINEPREFIX=$build/wineprefix WINEDEBUG=-all
if [ "${1:-}" = soak ]; then
  shift
  export ORVIX_SOAK=1 ORVIX_TEST_TIMEOUT=${ORVIX_TEST_TIMEOUT:-1800}
  echo "test.sh: the reliability suites at length (about ten minutes)"
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$root/scripts/ctest-under-wine.sh" "$build" \
    -L reliability "$@"
fi
# How many tests a ctest run with these arguments holds (empty when ctest refuses them: the run
# itself then shows why). Counting runs each test program that changed to list its tests: with a
# wineserver that stays and Wine's helpers started, that takes seconds instead of a minute.
wineserver -p60 </dev/null >/dev/null 2>&1 || true
wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
tests_in() { (cd "$build" && ctest -N "$@") 2>/dev/null | sed -n 's/^Total Tests: //p'; }
ran=0
failed=()
run() {  # announcement, name in the failure line, display depth, ctest arguments
  local what=$1 where=$2 depth=$3 count
  shift 3
  count=$(tests_in "$@")
  case $count in
    0) echo "test.sh: $what: none in the selection, left out"; return 0 ;;
    '') echo "test.sh: $what" ;;
    1) echo "test.sh: $what (1 test)" ;;
    *) echo "test.sh: $what ($count tests)" ;;
  esac
  ran=$((ran + 1))
  xvfb-run -a -s "-screen 0 1024x768x$depth" "$root/scripts/ctest-under-wine.sh" "$build" "$@" ||
    failed+=("$where")
}
run "the tests on a display of depth 24" "at depth 24" 24 "$@"
for depth in 8 16; do
  run "capture tests on a display of depth $depth" "at depth $depth" "$depth" -L capture "$@"
done
# The package test's application runs from its own install folder, away from the strict engine.
faults=$build/strict-faults.log
rm -f "$faults"
WINEDLLOVERRIDES=gdiplus=n,b ORVIX_STRICT_FAULTS="Z:${faults//\//\\}" \
  run "the suite on the strict engine" "on the strict engine" 24 -LE package "$@"
if [ -s "$faults" ]; then
  echo "test.sh: the strict engine recorded faults:"
  cat "$faults"
  [[ " ${failed[*]} " = *" on the strict engine "* ]] || failed+=("on the strict engine")
fi
if [ $ran = 0 ]; then
  echo "test.sh: FAILED: no test matches the selection"
  exit 1
fi
if [ ${#failed[@]} = 0 ]; then
  echo "test.sh: all test runs passed"
  exit 0
fi
runs=run
[ ${#failed[@]} -gt 1 ] && runs=runs
list=$(printf ', %s' "${failed[@]}")
echo "test.sh: FAILED: the $runs ${list#, }"
exit 1
