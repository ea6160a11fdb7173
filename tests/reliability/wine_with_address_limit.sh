#!/usr/bin/env bash
# Runs a Windows program under Wine (scripts/wine-run.sh) with its address space limited to
# ORVIX_ADDRESS_LIMIT_GB gigabytes (RLIMIT_AS; 8 unless given), which the program reads too: one
# that reserves all the address space it can then runs out of memory at that bound, as an x86
# process does at its 4 GB, and no heap can grow. Wine's own mappings count too (a 64-bit process
# starts with about 1.8 GB; under 4 GB it does not start).
# Wine's side of the process (its X11 connection, among others) shares the limit, where on Windows
# that of the system lies outside the process. It keeps the memory it has had: its C library serves
# blocks of up to 32 MB from its heap and keeps what is freed there, instead of unmapping it.
# Otherwise Xlib's read of the whole screen, made once with memory, fails without it, and Xlib ends
# the process ("XIO: fatal IO error 12").
: "${WINEDEBUG:=-all}"
export WINEDEBUG
export GLIBC_TUNABLES=glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=268435456
export ORVIX_ADDRESS_LIMIT_GB=${ORVIX_ADDRESS_LIMIT_GB:-8}
ulimit -v $((ORVIX_ADDRESS_LIMIT_GB * 1024 * 1024))
exec "$(dirname "$0")/../../scripts/wine-run.sh" "$@"
