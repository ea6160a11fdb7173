#!/usr/bin/env bash
# Runs a Windows program under Wine (scripts/wine-run.sh) with every file it writes limited to
# 64 KB, or to ORVIX_FILE_LIMIT_KB (0: not a byte), so that a longer write stops part way as on a
# full disk. The signal the limit raises is ignored, so the write comes back short instead of
# ending the process.
: "${WINEDEBUG:=-all}"
export WINEDEBUG
trap '' XFSZ
ulimit -f "${ORVIX_FILE_LIMIT_KB:-64}"
exec "$(dirname "$0")/../../scripts/wine-run.sh" "$@"
