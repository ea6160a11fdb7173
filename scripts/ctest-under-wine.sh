#!/usr/bin/env bash
# Runs CTest in the build folder $1 on the X display that xvfb-run gave us. A persistent
# wineserver and a keeper process hold Wine's helpers, so no test waits on them.
set -uo pipefail
build=$1; shift
# A wineserver left from an earlier run keeps its helpers on that run's X display (the desktop
# window among them): end it, and start one for this display.
wineserver -k >/dev/null 2>&1 || true
wineserver -w
wineserver -p60 </dev/null >/dev/null 2>&1
wine "$build/bin/keeper.exe" </dev/null >/dev/null 2>&1 &
keeper=$!
# The first Wine program starts Wine's helper processes (services, devices), which keep the
# output pipe of whoever started them. Start them here, with no pipe to hold, before any test.
wine cmd.exe /c exit </dev/null >/dev/null 2>&1
cd "$build" && ctest --output-on-failure --timeout "${ORVIX_TEST_TIMEOUT:-120}" -j"$(nproc)" "$@"
status=$?
kill "$keeper" 2>/dev/null
wait "$keeper" 2>/dev/null
exit $status
