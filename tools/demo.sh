#!/usr/bin/env bash
# The demo: makes a package with generated pictures, installs it the way an installer
# would (saver file, package and songs in the saver's data folder) in a Wine prefix of
# the project's own, and runs the saver full-screen.
#   tools/demo.sh BUILD_OUT saver|view [cube|pyramid|panel|slideshow] [WxH]
# WxH sets the size of the saver's generated pictures (6000x4000: camera photos).
# "view" shows the same scene in a top-level window instead (the scene viewer).
# On the user's display when there is one (move the mouse or press a key to end the
# saver); otherwise on a private Xvfb display, saving screenshots of the screen to
# build/demo-shots/.
set -euo pipefail
out=$1
mode=${2:-saver}
shape=${3:-cube}
picture_size=${4:-}
# Said here in the words of ./dev demo: the writer would name its --demo-size option.
if [ -n "$picture_size" ] && ! [[ "$picture_size" =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]]; then
  echo "demo: '$picture_size' is not a picture size WxH, such as 6000x4000" >&2; exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(dirname "$out")
source "$root/cmake/test-env.sh"

name="Trivolux Demo"
shots=$build/demo-shots
source "$root/tools/wine-desk.sh"
open_desk "$build"
install_saver "$name" "$out/shell/Trivolux.scr"

case "$shape" in
  slideshow) shape_args=(--shape slideshow --demo-pictures 8 --pause 2 --turn-step -5 --tilt -15) ;;
  panel) shape_args=(--shape panel --demo-pictures 2 --spin 0,2,0 --clones 2) ;;
  pyramid) shape_args=(--shape pyramid --demo-pictures 5 --spin 1,2,0 --clones 2 --orbit --orbit-step 1) ;;
  cube) shape_args=(--shape cube --demo-pictures 6 --spin 1,2,1 --clones 2 --orbit-step 1) ;;
  *) echo "demo: unknown shape '$shape' (cube, pyramid, panel or slideshow)" >&2; exit 2 ;;
esac
[ -n "$picture_size" ] && shape_args+=(--demo-size "$picture_size")

# Of the writer's report only its last line, what it wrote.
wine "$out/writer/TrivoluxPack.exe" "$(winepath -w "$saver_data_dir/$name.dat")" "${shape_args[@]}" \
  --title "$name" --description "A demonstration saver made by ./dev demo." \
  --banner "Trivolux demo: $shape - press F1 before leaving to open the project page" \
  --fkey 1=https://example.org/trivolux --link-caption "Visit example.org" \
  --link-target https://example.org/trivolux | tail -n 1
# Two short songs, so the music plays from one to the next.
for n in 1 2; do
  sox -q -n -r 22050 -c 1 "$saver_data_dir/juk0000$n.wav" synth 3 sine $((330 * n)) vol 0.2
done

declare -A viewer_shape=([slideshow]=0 [panel]=2 [pyramid]=5 [cube]=6)
case "$mode" in
  saver) program=("C:\\Program Files\\$name\\$name.scr" /s) ;;
  view) program=("$out/tests/scene/scene_viewer.exe" "${viewer_shape[$shape]}" 2 12 1) ;;
  *) echo "demo: unknown mode '$mode' (saver or view)" >&2; exit 2 ;;
esac

show_program "$shots" "$shape-$mode" "${program[@]}"
