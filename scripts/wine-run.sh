#!/usr/bin/env bash
# Runs a Windows program under Wine with the build's private prefix (CTest's emulator).
: "${WINEDEBUG:=-all}"
export WINEDEBUG
exec wine "$@"
