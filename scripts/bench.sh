#!/usr/bin/env bash
# Builds Orvix and its benchmark, makes the pictures, and prints two tables: each operation in
# one process against the same work done with the platform alone (medians of several runs), and
# the conversions as whole commands beside ImageMagick and vips, with each command's peak memory.
# --quick leaves out the very large picture and runs fewer repetitions (about a minute).
# Never part of the tests: nothing here passes or fails on a figure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVIX_BUILD_DIR:-$root/build}
quick=
[ "${1:-}" = --quick ] && quick=--quick

# The first pass installs and builds, then runs the rest of this script on a display of its own.
if [ -z "${ORVIX_BENCH_DISPLAY:-}" ]; then
  ORVIX_DEPS=bench "$root/scripts/prepare.sh" "$build" orvix_bench keeper
  ORVIX_BENCH_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all
# Wine's helper processes keep the output pipe of whoever starts them: start them here, held by
# a keeper process, so that no command substitution below waits on them.
wineserver -p60 </dev/null >/dev/null 2>&1 || true  # one may be running already
wine "$build/bin/keeper.exe" </dev/null >/dev/null 2>&1 &
keeper=$!
trap 'kill $keeper 2>/dev/null || true' EXIT
wine cmd.exe /c exit </dev/null >/dev/null 2>&1

# The pictures: a smooth random colour field (photo-like: neither flat nor pure noise), once.
pictures=$build/bench/pictures
mkdir -p "$pictures/out"
make_picture() {  # name width height
  [ -s "$pictures/$1.png" ] && [ -s "$pictures/$1.jpg" ] && return
  echo "bench.sh: making the $2 x $3 pictures" >&2
  # ImageMagick's memory limits here send a very large picture through its disk cache, which
  # takes many minutes; vips streams it in seconds.
  if [ $(($2 * $3)) -gt 50000000 ] && command -v vips >/dev/null; then
    local t=$pictures/making
    mkdir -p "$t"
    for band in r g b; do
      vips gaussnoise "$t/$band.v" $(($2 / 16)) $(($3 / 16)) --mean 128 --sigma 50
    done
    vips bandjoin "$t/r.v $t/g.v $t/b.v" "$t/rgb.v"
    vips resize "$t/rgb.v" "$t/big.v" 16 --kernel linear
    vips cast "$t/big.v" "$t/u8.v" uchar
    vips copy "$t/u8.v" "$pictures/$1.png"
    vips copy "$t/u8.v" "$pictures/$1.jpg[Q=90]"
    rm -rf "$t"
    return
  fi
  /usr/bin/convert -size $(($2 / 16))x$(($3 / 16)) xc:gray -seed 7 +noise Random \
                   -resize "$2x$3!" -depth 8 -type TrueColor "$pictures/$1.png"
  /usr/bin/convert "$pictures/$1.png" -quality 90 "$pictures/$1.jpg"
}
sizes="small large"
make_picture small 640 480
make_picture large 4000 3000
if [ -z "$quick" ]; then
  make_picture huge 10000 10000
  sizes="small large huge"
fi
win() { echo "Z:${1//\//\\}"; }

echo "Operations in one process; medians in milliseconds. Floor: the same work with platform calls alone."
echo "Goals: ratio <= 1.05 (large), <= 1.15 (small, screen), <= 1.10 (BLOB); peak memory ratio <= 1.10."
echo
wine "$build/bin/orvix_bench.exe" --pictures "$(win "$pictures")" $quick ${ORVIX_BENCH_ONLY:+--only "$ORVIX_BENCH_ONLY"}

# Whole commands: seconds of wall time (median) and peak resident memory, as /usr/bin/time sees them.
echo
echo "Whole commands (wall seconds, median; peak resident MB). Orvix and floor run under Wine (start-up included)."
has_vips=0
command -v vips >/dev/null && has_vips=1
reps=3
whole_sizes=$sizes
[ -n "$quick" ] && reps=1 whole_sizes=small
measure() {  # prints "seconds MB" of the median run, or "- -" when the command fails
  local runs=() report=$pictures/out/time.txt
  for _ in $(seq $reps); do
    /usr/bin/time -o "$report" -f "%e %M" "$@" >/dev/null 2>&1 || { echo "- -"; return; }
    runs+=("$(tail -1 "$report")")
  done
  printf '%s\n' "${runs[@]}" | sort -n | sed -n "$(( (reps + 1) / 2 ))p" |
    awk '{ printf "%.2f %.0f\n", $1, $2 / 1024 }'
}
out=$pictures/out
printf '| %-34s | %-6s | %-11s | %-11s | %-11s | %-11s |\n' operation picture "Orvix s/MB" "floor s/MB" \
       "convert s/MB" "vips s/MB"
printf '| %-34s | %-6s | %-11s | %-11s | %-11s | %-11s |\n' --- --- --- --- --- ---
bench_exe="$build/bin/orvix_bench.exe"
for size in $whole_sizes; do
  [ $size = huge ] && reps=1  # tens of seconds a run
  png=$pictures/$size.png jpg=$pictures/$size.jpg
  for op in png-jpeg png-bmp jpeg-png gray; do
    case $op in
      png-jpeg) name="CONVERTIMAGE PNG->JPEG"; src=$png; dst=$out/whole.jpg; kind=convert
                im=(-quality 75); vips=(vips copy "$src" "$dst[Q=75]");;
      png-bmp)  name="CONVERTIMAGE PNG->BMP"; src=$png; dst=$out/whole.bmp; kind=convert
                im=(); vips=(vips copy "$src" "$dst");;
      jpeg-png) name="CONVERTIMAGE JPEG->PNG"; src=$jpg; dst=$out/whole.png; kind=convert
                im=(); vips=(vips copy "$src" "$dst");;
      gray)     name="CONVERTTOGRAYSCALEIMAGE JPEG->JPEG"; src=$jpg; dst=$out/whole.jpg; kind=gray
                im=(-colorspace Gray -quality 75); vips=(vips colourspace "$src" "$dst[Q=75]" b-w);;
    esac
    o=$(measure wine "$bench_exe" --command "$kind" "$(win "$src")" "$(win "$dst")")
    f=$(measure wine "$bench_exe" --command "floor-$kind" "$(win "$src")" "$(win "$dst")")
    c=$(measure /usr/bin/convert "$src" "${im[@]}" "$dst")
    v="- -"
    [ $has_vips = 1 ] && v=$(measure "${vips[@]}")
    rm -f "$dst"
    printf '| %-34s | %-6s | %-11s | %-11s | %-11s | %-11s |\n' "$name" "$size" \
           "${o/ //}" "${f/ //}" "${c/ //}" "${v/ //}"
  done
done
[ $has_vips = 1 ] || echo "(vips is not installed)"
"$root/bench/gif_table.sh" "$build" "$pictures" $quick
