#!/usr/bin/env bash
# The GIF table: the library's GIF of each picture beside ImageMagick's default GIF of it (PSNR
# against the source), and the library's GIF and PNG of it timed in interleaved pairs. Run by
# scripts/bench.sh, on its display and Wine prefix, after it made its small and large pictures.
#   bench/gif_table.sh BUILD PICTURES [--quick]
set -euo pipefail
build=$1 pictures=$2 quick=${3:-}
win() { echo "Z:${1//\//\\}"; }

# Beside the benchmark's own pictures (smooth fields of gray), pictures in colour: plasma
# clouds, photo-like with millions of colours, and one of them reduced to 200 colours.
[ -s "$pictures/photo_small.png" ] ||
  /usr/bin/convert -size 640x480 -seed 7 plasma: -depth 8 -type TrueColor "$pictures/photo_small.png"
[ -s "$pictures/photo_large.png" ] ||
  /usr/bin/convert -size 4000x3000 -seed 7 plasma: -depth 8 -type TrueColor "$pictures/photo_large.png"
[ -s "$pictures/few_colours.png" ] ||
  /usr/bin/convert "$pictures/photo_small.png" +dither -colors 200 -type TrueColor \
                   "$pictures/few_colours.png"
names=(small large photo_small photo_large few_colours)
for name in "${names[@]}"; do
  [ -s "$pictures/$name.magick.gif" ] ||
    /usr/bin/convert "$pictures/$name.png" "$pictures/$name.magick.gif"
done

echo
echo "GIF from true colour (PSNR of red, green and blue against the source; IM: ImageMagick's default"
echo "GIF). Goals: PSNR >= IM - 1 dB, exact at 256 colours or fewer; GIF no slower than PNG (large)."
echo "Times: median (fastest-slowest) of interleaved runs, in milliseconds, in one process."
echo
reps=5
[ -n "$quick" ] && reps=1
wine "$build/bin/gif_table.exe" "$(win "$pictures")" $reps "${names[@]}"
