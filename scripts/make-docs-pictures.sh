#!/usr/bin/env bash
# Makes the README's pictures in docs/: runs the demo (scripts/run.sh) and copies its snapshots
# (the main window, the background window, the picture drawn at 45 degrees); then runs the
# command-line tool on a few pictures through the launcher and renders the commands with their
# real output, as a terminal shows them, to docs/tool.png. Fails when the demo or a command
# fails. The work folder is build/docs-pictures (ORVIX_BUILD_DIR picks the build folder).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVIX_BUILD_DIR:-$root/build}
work=$build/docs-pictures
rm -rf "$work"
mkdir -p "$work"

echo "make-docs-pictures.sh: running the demo"
if ! ORVIX_ARCH=${ORVIX_ARCH:-x86} ORVIX_DEMO_OUTPUT=$work/demo "$root/scripts/run.sh" >"$work/demo.log" 2>&1; then
  cat "$work/demo.log"
  exit 1
fi
cp "$work/demo/snapshot_window.png" "$root/docs/demo-window.png"
cp "$work/demo/snapshot_background.png" "$root/docs/demo-background.png"
cp "$work/demo/turned_45.png" "$root/docs/demo-turned-45.png"

echo "make-docs-pictures.sh: running the tool"
session=$work/session
mkdir -p "$session/pictures" "$work/bin"
ln -s "$root/scripts/orvix" "$work/bin/orvix"  # the commands read as a user types them
cp "$work/demo/sample.png" "$session/pictures/house.png"
cp "$work/demo/sample.gif" "$session/pictures/web.gif"
cp "$work/demo/sample.tif" "$session/pictures/scan.tif"
# A photo-sized picture: smooth random colours.
/usr/bin/convert -size 1600x1200 -seed 7 plasma:fractal -quality 90 "$session/pictures/photo.jpg"
commands=(
  "orvix --version"
  "orvix info pictures/*"
  "orvix convert --resize '320x240>' --to png --out small pictures/"
  "orvix info small/*"
  "orvix gray pictures/photo.jpg small/photo-gray.png"
  "orvix info small/photo-gray.png"
)
for command in "${commands[@]}"; do
  [ "$command" = "${commands[0]}" ] || echo
  echo "\$ $command"
  (cd "$session" && PATH=$work/bin:$PATH bash -c "$command" 2>&1) || {
    echo "make-docs-pictures.sh: '$command' failed" >&2
    exit 1
  }
done >"$work/session.txt"

# label: reads backslash and percent escapes: double them.
text=$(sed 's/\\/\\\\/g; s/%/%%/g' "$work/session.txt")
/usr/bin/convert -background '#1e1e1e' -fill '#e0e0e0' -font DejaVu-Sans-Mono -pointsize 14 \
                 label:"$text" -bordercolor '#1e1e1e' -border 14 -strip -depth 8 \
                 "$root/docs/tool.png"
echo "make-docs-pictures.sh: wrote docs/demo-window.png, docs/demo-background.png," \
     "docs/demo-turned-45.png and docs/tool.png"
