#!/usr/bin/env bash
# Builds Orvix and its benchmark, makes the pictures, and prints: each operation in one process
# against the same work done with the platform alone; where LOADIMAGE's time goes beyond its
# floor's; the tool's batch and info on 100 small pictures as whole commands beside their floor,
# ImageMagick and vips; one conversion as a whole command the same way. Every row's two sides
# run in pairs until the spread of the paired ratios settles or a time bound is reached, and the
# row shows the median ratio and its interquartile range. Further tables go after these.
# --quick times only the rows of quick_rows (below), with fewer pairs and a shorter bound, and
# makes only the pictures they need (about a minute for each architecture).
# Both architectures are timed, each build on its own (build/ for x86 in a win32 prefix,
# build-x64/ for x64 in a win64 prefix) on the same pictures, and every row is printed once for
# each, labelled, the x64 line under the x86 one. ORVIX_ARCH=x86 or x64 times one alone, and so
# does ORVIX_BUILD_DIR (that folder's own architecture).
# Never part of the tests: nothing here passes or fails on a figure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
arches=${ORVIX_ARCH:-x86 x64}
if [ -z "${ORVIX_BUILD_DIR:-}" ] && [ "$(wc -w <<<"$arches")" -gt 1 ]; then
  # Each architecture in a run of this script of its own, its tables kept in a file; then all
  # of them line by line: every run prints the same lines in the same order, and each line of
  # figures names its architecture, so a line is printed once when the runs agree (text,
  # headings) and once for each run when they differ (the rows).
  kept=$root/build/bench
  mkdir -p "$kept"
  runs=() failed_arches=() first=
  for arch in $arches; do
    echo "bench.sh: the $arch build (its tables go to $kept/$arch.txt, printed beside the others' at the end)" >&2
    ORVIX_ARCH=$arch ORVIX_BENCH_TOOLS_ARCH=${first:-$arch} "$0" "$@" >"$kept/$arch.txt" ||
      failed_arches+=("$arch")
    first=${first:-$arch}
    runs+=("$kept/$arch.txt")
  done
  awk 'BEGIN {
    while ((getline line < ARGV[1]) > 0) {
      print line
      for (i = 2; i < ARGC; ++i) if ((getline other < ARGV[i]) > 0 && other != line) print other
    }
    for (i = 2; i < ARGC; ++i) while ((getline other < ARGV[i]) > 0) print other
  }' "${runs[@]}"
  [ ${#failed_arches[@]} = 0 ] || { echo "bench.sh: the run FAILED on ${failed_arches[*]}" >&2; exit 1; }
  exit 0
fi
# The build folder: build/ for x86, build-x64/ for ORVIX_ARCH=x64, or ORVIX_BUILD_DIR.
. "$root/scripts/build-folders.sh"
build=${ORVIX_BUILD_DIR:-$(build_folder "${ORVIX_ARCH:-x86}")}
quick=
[ "${1:-}" = --quick ] && quick=--quick

# The rows of a quick run: the main one or two of each area. A row is timed in a quick run when
# its operation and picture, joined by a space, hold one of these texts (orvix_bench's rows in
# one process take them as its --only); to put a row in the quick run, add its name here.
quick_rows=(
  "CONVERTIMAGE PNG->JPEG small"  # in one process and as a whole command
  "CONVERTIMAGE PNG->JPEG large 4000x3000"
  "CONVERTTOGRAYSCALEIMAGE JPEG->JPEG large 4000x3000"
  "LOADIMAGE PNG into a control small"
  "resize into 1024x1024"
  "LOADIMAGE web download"
  "batch: orvix -j 1 (A) / floor (B)"
  "batch over its last outputs"
  "info: orvix (A) / floor (B)"
  "info: 100 files (A) / 1 (B) 100 small"
  "start-up: orvix convert one small"
)
wanted() {  # OPERATION PICTURE: whether this run times the row
  [ -z "$quick" ] && return 0
  local row="$1 $2" text
  for text in "${quick_rows[@]}"; do [[ $row == *"$text"* ]] && return 0; done
  return 1
}

# The first pass installs and builds, then runs the rest of this script on a display of its own.
if [ -z "${ORVIX_BENCH_DISPLAY:-}" ]; then
  ORVIX_DEPS=bench "$root/scripts/prepare.sh" "$build" orvix_bench orvix_cli keeper >&2
  ORVIX_BENCH_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all
# The architecture of the build (a folder keeps its own, as prepare.sh has it), in each row. The
# ImageMagick and vips columns are native programs, the same for every architecture: a run of
# both times them on the first one's rows (ORVIX_BENCH_TOOLS_ARCH) and says so on the others.
arch=$(configured_arch "$build")
tools_arch=${ORVIX_BENCH_TOOLS_ARCH:-$arch}
# Wine's loader of that architecture: `wine` is the 32-bit one, which runs a 64-bit program in a
# second process of the 64-bit loader, so that a command's time would hold two starts and its
# peak memory the first loader's alone.
wine=wine
[ $arch = x64 ] && wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
# Wine's helper processes keep the output pipe of whoever starts them: start them here, held by
# a keeper process, so that no command substitution below waits on them.
wineserver -p60 </dev/null >/dev/null 2>&1 || true  # one may be running already
"$wine" "$build/bin/keeper.exe" </dev/null >/dev/null 2>&1 &
keeper=$!
trap 'kill $keeper 2>/dev/null || true' EXIT
wine cmd.exe /c exit </dev/null >/dev/null 2>&1

# The pictures: a smooth random colour field (photo-like: neither flat nor pure noise), made
# when first needed and kept, in build/ for both architectures (or in ORVIX_BUILD_DIR).
pictures=${ORVIX_BUILD_DIR:-$root/build}/bench/pictures
batch=$pictures/batch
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
# 100 pictures of 320 x 240 for the tool's batch and info, each of its own noise. Encoding the
# PNG takes most of a picture's time: ten commands of ten pictures each (cut from one field of
# noise) run at once.
make_batch() {
  [ -s "$batch/p099.png" ] && return
  echo "bench.sh: making the 100 pictures of 320 x 240" >&2
  mkdir -p "$batch"
  local group made=()
  for group in 0 1 2 3 4 5 6 7 8 9; do
    /usr/bin/convert -size 20x150 xc:gray -seed "1$group" +noise Random -crop 20x15 +repage \
                     -resize '320x240!' -depth 8 -type TrueColor +adjoin -scene "${group}0" \
                     "$batch/p%03d.png" &
    made+=($!)
  done
  for group in "${made[@]}"; do wait "$group"; done
}
# What every run needs, made side by side.
made=()
make_picture small 640 480 & made+=($!)
make_picture large 4000 3000 & made+=($!)
make_batch & made+=($!)
for job in "${made[@]}"; do wait "$job"; done
sizes="small large"
if [ -z "$quick" ]; then
  make_picture huge 10000 10000
  sizes="small large huge"
fi
win() { echo "Z:${1//\//\\}"; }

echo "Operations in one process; medians in milliseconds. Floor: the same work with platform calls alone."
echo "Goals: ratio <= 1.05 (large), <= 1.15 (small, screen), <= 1.10 (BLOB); peak memory ratio <= 1.10."
echo
only=()
if [ -n "${ORVIX_BENCH_ONLY:-}" ]; then
  only=(--only "$ORVIX_BENCH_ONLY")
elif [ -n "$quick" ]; then
  for text in "${quick_rows[@]}"; do only+=(--only "$text"); done
fi
"$wine" "$build/bin/orvix_bench.exe" --pictures "$(win "$pictures")" $quick "${only[@]}"

if [ -z "$quick" ]; then
  echo
  "$wine" "$build/bin/orvix_bench.exe" --explain "$(win "$pictures")"
fi

# Whole commands. Orvix and its floor run under Wine (start-up included) and are timed in pairs,
# A B then B A, each pair within the same moment of the machine; a row is repeated until the
# spread of its paired ratios settles (the interquartile range moved less than 0.01 over the
# last four pairs) or it reaches its time bound. The ratio shown is the median of the pairs,
# with their interquartile range; a row misses its goal ("NO") only when the whole range lies
# above it, and "yes~" means the range holds the goal.
out=$pictures/out
has_vips=0
command -v vips >/dev/null && has_vips=1
if [ -n "$quick" ]; then min_pairs=3 max_pairs=7 bound=5; else min_pairs=5 max_pairs=25 bound=90; fi

once() {  # CMD...: prints "microseconds peak-KB" of one run; fails when the command fails
  local report=$out/time.txt start end
  start=$(date +%s%N)
  /usr/bin/time -o "$report" -f "%M" "$@" >/dev/null 2>&1 || return 1
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 )) $(tail -1 "$report")"
}
stats() {  # numbers on stdin: "median q1 q3"
  sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "nan nan nan"; exit }
    split("0.5 0.25 0.75", q, " ")
    for (i = 1; i <= 3; ++i) {
      at = 1 + q[i] * (NR - 1); lo = int(at); hi = lo < NR ? lo + 1 : lo
      printf "%s%.4f", (i > 1 ? " " : ""), v[lo] + (v[hi] - v[lo]) * (at - lo)
    }
    print "" }'
}
# pair NAME PICTURE GOAL: times the commands in the arrays A and B in pairs and prints a row
# (nothing when this run leaves the row out). Extra columns come from the arrays C (ImageMagick)
# and V (vips): medians of three runs; a quick run leaves them out. The array P, when set, runs
# before each timed run, untimed (the fresh batch clears its outputs).
P=()
before() { [ ${#P[@]} -eq 0 ] || "${P[@]}"; }
pair() {
  wanted "$1" "$2" || return 0
  local name=$1 picture=$2 goal=$3 as=() bs=() ratios=() am=0 bm=0 spreads=() began=$SECONDS i r1 r2
  for ((i = 0; i < max_pairs; ++i)); do
    if ((i % 2)); then before; r2=$(once "${B[@]}") || break; before; r1=$(once "${A[@]}") || break
    else before; r1=$(once "${A[@]}") || break; before; r2=$(once "${B[@]}") || break; fi
    as+=("${r1% *}") bs+=("${r2% *}")
    ((${r1#* } > am)) && am=${r1#* }
    ((${r2#* } > bm)) && bm=${r2#* }
    ratios+=("$(awk -v a="${r1% *}" -v b="${r2% *}" 'BEGIN { printf "%.4f", a / b }')")
    read -r _ q1 q3 < <(printf '%s\n' "${ratios[@]}" | stats)
    spreads+=("$(awk -v a="$q1" -v b="$q3" 'BEGIN { printf "%.4f", b - a }')")
    local n=${#spreads[@]}
    if ((n >= min_pairs)); then
      ((SECONDS - began > bound)) && break
      ((n >= 5)) && awk -v a="${spreads[n - 1]}" -v b="${spreads[n - 5]}" \
        'BEGIN { exit !((a - b) < 0.01 && (b - a) < 0.01) }' && break
    fi
  done
  local third="-" fourth="-" tool_time=median_of_three
  [ "$arch" = "$tools_arch" ] || tool_time=as_timed
  [ ${#C[@]} -gt 0 ] && [ -z "$quick" ] && third=$($tool_time "${C[@]}")
  [ ${#V[@]} -gt 0 ] && [ -z "$quick" ] && [ $has_vips = 1 ] && fourth=$($tool_time "${V[@]}")
  if [ ${#ratios[@]} -eq 0 ]; then
    printf '| %-36s | %-9s | %-4s | %-7s | %-7s | %-6s | %-11s | %-5s | %-5s | %-4s | %-9s | %-9s | %-9s |\n' \
           "$name" "$picture" "$arch" failed - - - 0 "$goal" - - "$third" "$fourth"
    return
  fi
  read -r a _ < <(printf '%s\n' "${as[@]}" | stats)
  read -r b _ < <(printf '%s\n' "${bs[@]}" | stats)
  read -r ratio q1 q3 < <(printf '%s\n' "${ratios[@]}" | stats)
  local met
  met=$(awk -v q1="$q1" -v q3="$q3" -v g="$goal" 'BEGIN { print (q1 > g ? "NO" : (q3 <= g ? "yes" : "yes~")) }')
  printf '| %-36s | %-9s | %-4s | %-7.3f | %-7.3f | %-6.3f | %-11s | %-5s | %-5s | %-4s | %-9s | %-9s | %-9s |\n' \
         "$name" "$picture" "$arch" "$(awk -v t="$a" 'BEGIN { print t / 1e6 }')" \
         "$(awk -v t="$b" 'BEGIN { print t / 1e6 }')" "$ratio" "$(printf '%.2f-%.2f' "$q1" "$q3")" \
         "${#ratios[@]}" "$goal" "$met" "$((am / 1024))/$((bm / 1024))" "$third" "$fourth"
}
median_of_three() {  # CMD...: seconds of the median of three runs, or "-"
  local runs=() r
  for _ in 1 2 3; do r=$(once "$@") || { echo "-"; return; }; runs+=("${r% *}"); done
  printf '%s\n' "${runs[@]}" | sort -n | sed -n 2p | awk '{ printf "%.3f", $1 / 1e6 }'
}
as_timed() { echo "as $tools_arch"; }  # CMD...: a native program's column, timed on another row
header() {
  printf '| %-36s | %-9s | %-4s | %-7s | %-7s | %-6s | %-11s | %-5s | %-5s | %-4s | %-9s | %-9s | %-9s |\n' \
         operation picture arch "A s" "B s" ratio IQR pairs goal met "peak MB" "$1" "$2"
  printf '| %-36s | %-9s | %-4s | %-7s | %-7s | %-6s | %-11s | %-5s | %-5s | %-4s | %-9s | %-9s | %-9s |\n' \
         --- --- --- --- --- --- --- --- --- --- --- --- ---
}
bench_exe="$build/bin/orvix_bench.exe"
tool="$build/bin/orvix.exe"

# The tool's batch and info on the 100 pictures of 320 x 240.
files=() winfiles=()
for f in "$batch"/*.png; do files+=("$f"); winfiles+=("$(win "$f")"); done
jobs=${ORVIX_BENCH_JOBS:-2}
echo
echo "The tool on ${#files[@]} pictures of 320 x 240, PNG to JPEG, as whole commands (seconds; A and B as the row names them)."
echo "Goals: one worker within 1.05 x the floor, on new outputs and over the last run's; -j $jobs at least 0.7 x $jobs = $(awk -v n="$jobs" 'BEGIN { print 0.7 * n }') times as fast as one worker (ratio <= $(awk -v n="$jobs" 'BEGIN { printf "%.3f", 1 / (0.7 * n) }')); info within 1.15 x its floor, and at most 2 ms a file beyond the process's start (100 files against 1)."
header "mogrify s" "vips s"
mkdir -p "$out/batch" "$out/m" "$out/v"
A=("$wine" "$tool" convert -q -j 1 --to jpg --out "$(win "$out/batch")" "$(win "$batch")")
B=("$wine" "$bench_exe" --command floor-batch "$(win "$out/batch")" "${winfiles[@]}")
C=(/usr/bin/mogrify -path "$out/m" -format jpg -quality 75 "${files[@]}")
V=(bash -c 'for f in "$@"; do vips copy "$f" "$0/$(basename "${f%.png}").jpg[Q=75]"; done' "$out/v" "${files[@]}")
P=(bash -c 'rm -f "$0"/*.jpg' "$out/batch")
pair "batch: orvix -j 1 (A) / floor (B)" "100 small" 1.05
# Over the outputs of the run before (each side replaces what the other wrote; the floor's
# engine writes over the file itself).
P=() C=() V=()
if wanted "batch over its last outputs" "100 small"; then "${A[@]}" >/dev/null 2>&1 || true; fi
pair "batch over its last outputs: orvix -j 1 (A) / floor (B)" "100 small" 1.05
A=("$wine" "$tool" convert -q -j "$jobs" --to jpg --out "$(win "$out/batch")" "$(win "$batch")")
B=("$wine" "$tool" convert -q -j 1 --to jpg --out "$(win "$out/batch")" "$(win "$batch")")
C=() V=()
pair "batch: orvix -j $jobs (A) / -j 1 (B)" "100 small" "$(awk -v n="$jobs" 'BEGIN { printf "%.3f", 1 / (0.7 * n) }')"
A=("$wine" "$tool" info "$(win "$batch")")
B=("$wine" "$bench_exe" --command floor-info "${winfiles[@]}")
C=(/usr/bin/identify "${files[@]}")
V=(bash -c 'for f in "$@"; do vipsheader "$f"; done' _ "${files[@]}")
pair "info: orvix (A) / floor (B)" "100 small" 1.15
# Beyond the process's start, info reads headers at most 2 ms a file: the goal of 100 files
# against 1 is the ratio that allows, from the one file's median time.
A=("$wine" "$tool" info "$(win "$batch")")
B=("$wine" "$tool" info "${winfiles[0]}")
C=() V=()
if wanted "info: 100 files (A) / 1 (B)" "100 small"; then
  one=$(median_of_three "${B[@]}")
  pair "info: 100 files (A) / 1 (B)" "100 small" \
       "$(awk -v t="$one" -v n="${#files[@]}" 'BEGIN { printf "%.3f", 1 + (n - 1) * 0.002 / t }')"
fi
# The same of 100 camera-like JPEGs: an Exif block (orientation, resolution) and no JFIF.
photos=$pictures/photos
if wanted "info: 100 files (A) / 1 (B)" "100 photo"; then
  if [ ! -s "$photos/p099.jpg" ]; then
    mkdir -p "$photos"
    /usr/bin/mogrify -path "$photos" -format jpg -strip "${files[@]}"
    python3 - "$root/tests/fixtures/info/jpg_camera.jpg" "$photos"/*.jpg <<'PY'
import sys
def segments(d):
    at, found = 2, []
    while d[at + 1] != 0xDA:
        n = d[at + 2] << 8 | d[at + 3]; found.append(d[at:at + 2 + n]); at += 2 + n
    return found, d[at:]
exif = [s for s in segments(open(sys.argv[1], 'rb').read())[0] if s[1] == 0xE1]
for name in sys.argv[2:]:
    found, scan = segments(open(name, 'rb').read())
    open(name, 'wb').write(b'\xff\xd8' + b''.join(exif + [s for s in found if s[1] != 0xE0]) + scan)
PY
  fi
  photo_files=() photo_winfiles=()
  for f in "$photos"/*.jpg; do photo_files+=("$f"); photo_winfiles+=("$(win "$f")"); done
  A=("$wine" "$tool" info "$(win "$photos")")
  B=("$wine" "$tool" info "${photo_winfiles[0]}")
  C=(/usr/bin/identify "${photo_files[@]}")
  V=(bash -c 'for f in "$@"; do vipsheader "$f"; done' _ "${photo_files[@]}")
  one=$(median_of_three "${B[@]}")
  pair "info: 100 files (A) / 1 (B)" "100 photo" \
       "$(awk -v t="$one" -v n="${#photo_files[@]}" 'BEGIN { printf "%.3f", 1 + (n - 1) * 0.002 / t }')"
fi
if [ -n "$quick" ]; then
  echo "(a quick run leaves out the third and fourth columns, mogrify and vips on the same files)"
else
  echo "(third and fourth columns: mogrify and vips on the same files; for info, identify and vipsheader;"
  echo " native programs, timed once on the $tools_arch rows)"
fi

# One conversion as a whole command, beside ImageMagick and vips.
echo
echo "One conversion as a whole command (seconds): A the library in a program of its own, B the floor."
header "convert s" "vips s"
for size in $sizes; do
  [ $size = huge ] && { saved=$max_pairs; max_pairs=2; min_pairs_saved=$min_pairs; min_pairs=2; }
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
    A=("$wine" "$bench_exe" --command "$kind" "$(win "$src")" "$(win "$dst")")
    B=("$wine" "$bench_exe" --command "floor-$kind" "$(win "$src")" "$(win "$dst")")
    C=(/usr/bin/convert "$src" "${im[@]}" "$dst") V=("${vips[@]}")
    pair "$name" "$size" 1.15
    rm -f "$dst"
  done
  [ $size = huge ] && { max_pairs=$saved; min_pairs=$min_pairs_saved; }
done
[ $has_vips = 1 ] || echo "(vips is not installed)"
[ -n "$quick" ] || echo "(convert and vips: native programs, timed once on the $tools_arch rows)"

# The tool's start-up: one small conversion by orvix.exe against a program of the same engine
# calls that links nothing of Orvix (bench/floor_start.cpp), both as whole commands.
echo
echo "The tool's start-up: one small conversion, PNG to JPEG, as whole commands (seconds)."
echo "Goal: within 1.3 x a program that makes the same engine calls alone."
header "-" "-"
mkdir -p "$out/start"
A=("$wine" "$tool" convert -q --to jpg --out "$(win "$out/start")" "$(win "$pictures/small.png")")
B=("$wine" "$build/bin/floor_start.exe" "$(win "$pictures/small.png")" "$(win "$out/start/floor.jpg")")
C=() V=()
pair "start-up: orvix convert one small (A) / floor (B)" small 1.3
[ -n "$quick" ] || "$root/bench/gif_table.sh" "$build" "$pictures"
