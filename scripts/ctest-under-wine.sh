#!/usr/bin/env bash
# Runs CTest in the build folder $1 on the X display that xvfb-run gave us. A persistent
# wineserver and a keeper process hold Wine's helpers, so no test waits on them.
set -uo pipefail
build=$1; shift
wineserver -p60
wine "$build/bin/keeper.exe" </dev/null >/dev/null 2>&1 &
keeper=$!
# Wine's helpers must be up before CTest runs its first program (the test listing), or they
# start from it and hold CTest's output pipe: the listing then never ends.
wine cmd /c exit </dev/null >/dev/null 2>&1
cd "$build" && ctest --output-on-failure --timeout 300 -j"$(nproc)" "$@"
status=$?
kill "$keeper" 2>/dev/null
wait "$keeper" 2>/dev/null
exit $status
