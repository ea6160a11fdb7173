#!/usr/bin/env bash
# The fuzz run: seeds of every format the engine reads, mutated by zzuf into cases, through every
# reading operation (see fuzz_test.cpp). $1 is fuzz_tests.exe, $2 a work folder (emptied).
# The quick run tries a few cases; ORVIX_SOAK=1 about three thousand.
set -euo pipefail
exe=$1 work=$2
windows() { echo "Z:$(realpath -m "$1" | tr / '\\')\\"; }
run=$(dirname "$0")/../../../scripts/wine-run.sh  # the loader of the program's architecture
rm -rf "$work"
mkdir -p "$work/seeds" "$work/cases"
ORVIX_FUZZ_SEEDS=$(windows "$work/seeds") "$run" "$exe" --gtest_filter=FuzzSeeds.* --gtest_brief=1

per_seed=2
[ "${ORVIX_SOAK:-0}" != 0 ] && per_seed=260
for seed in "$work"/seeds/*; do
  name=$(basename "$seed")
  for ((s = 1; s <= per_seed; ++s)); do
    # From a byte or two in a small seed to one in fifty.
    zzuf -s "$s" -r 0.0005:0.02 <"$seed" >"$work/cases/${name%.*}-$s.${name##*.}"
  done
done
ORVIX_FUZZ_CASES=$(windows "$work/cases") "$run" "$exe" --gtest_filter=Fuzz.* --gtest_brief=1
