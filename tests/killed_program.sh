#!/usr/bin/env bash
# A Windows program killed from outside, as the kernel's out-of-memory killer ends one, comes out
# of the runner (scripts/wine-run.sh, CTest's emulator) as a failure: a 0 would make CTest count
# the test as passed.
#   killed_program.sh RUNNER HOLDER FOLDER   (HOLDER: tests/destinations' file_holder)
set -u
runner=$1 holder=$2 folder=$3
mkdir -p "$folder"
file=$folder/held-by-killed-program-$$
echo held >"$file"
"$runner" "$holder" "Z:${file//\//\\}" 60000 no-event &
started=$!
# The program's own process: another one that the runner's loader started (Wine's 32-bit loader
# runs a 64-bit program so, and its start.exe waits on it), or else, once the loader has had time
# to start one, the runner's own.
program=
for tenth in $(seq 300); do
  program=$(pgrep -f "held-by-killed-program-$$" | grep -vx "$started" | head -n1)
  [ -z "$program" ] && [ "$tenth" -ge 50 ] &&
    grep -qs file_holder "/proc/$started/cmdline" && ! grep -qs '^start\.exe' "/proc/$started/cmdline" &&
    program=$started
  [ -n "$program" ] && break
  sleep 0.1
done
[ -n "$program" ] || { echo "the program did not start"; kill "$started"; exit 1; }
kill -9 "$program"
wait "$started"
status=$?
rm -f "$file"
echo "the runner's exit status after its program was killed: $status"
[ "$status" -ne 0 ]
