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

export WINEPREFIX=$build/demo-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Without a sound card ALSA's default device fails, and says so for every song: the songs
# play to ALSA's null device then, as in the tests, through a HOME of the demo's own (the
# user's X authority stays the user's).
if ! grep -qs '^ *[0-9]' /proc/asound/cards; then
  export XAUTHORITY=${XAUTHORITY:-$HOME/.Xauthority} HOME=$build/demo-home
  write_null_sound_config "$HOME"
fi
# Wine binds its desktop to the display of the first program it starts in the prefix,
# so the display must be there before anything runs under Wine.
private_display=no
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  private_display=yes
  TRIVOLUX_TEST_ENV=$build/test-env-demo
  mkdir -p "$TRIVOLUX_TEST_ENV"
  trap stop_test_env EXIT
  wineserver -k 2>/dev/null || true
  start_xvfb "$TRIVOLUX_TEST_ENV" 1024x768x24
fi
create_wine_prefix "$WINEPREFIX"
drive=$WINEPREFIX/drive_c
install_dir="$drive/Program Files/$name"
data_dir="$drive/ProgramData/Marrowind/Lumivox/$name"
mkdir -p "$install_dir" "$data_dir"

case "$shape" in
  slideshow) shape_args=(--shape slideshow --demo-pictures 8 --pause 2 --turn-step -5 --tilt -15) ;;
  panel) shape_args=(--shape panel --demo-pictures 2 --spin 0,2,0 --clones 2) ;;
  pyramid) shape_args=(--shape pyramid --demo-pictures 5 --spin 1,2,0 --clones 2 --orbit --orbit-step 1) ;;
  cube) shape_args=(--shape cube --demo-pictures 6 --spin 1,2,1 --clones 2 --orbit-step 1) ;;
  *) echo "demo: unknown shape '$shape' (cube, pyramid, panel or slideshow)" >&2; exit 2 ;;
esac
[ -n "$picture_size" ] && shape_args+=(--demo-size "$picture_size")

# Of the writer's report only its last line, what it wrote.
wine "$out/writer/TrivoluxPack.exe" "$(winepath -w "$data_dir/$name.dat")" "${shape_args[@]}" \
  --title "$name" --description "A demonstration saver made by ./dev demo." \
  --banner "Trivolux demo: $shape - press F1 before leaving to open the project page" \
  --fkey 1=https://example.org/trivolux --link-caption "Visit example.org" \
  --link-target https://example.org/trivolux | tail -n 1
cp "$out/shell/Trivolux.scr" "$install_dir/$name.scr"
# Two short songs, so the music plays from one to the next.
for n in 1 2; do
  sox -q -n -r 22050 -c 1 "$data_dir/juk0000$n.wav" synth 3 sine $((330 * n)) vol 0.2
done

declare -A viewer_shape=([slideshow]=0 [panel]=2 [pyramid]=5 [cube]=6)
case "$mode" in
  saver) program=("C:\\Program Files\\$name\\$name.scr" /s) ;;
  view) program=("$out/tests/scene/scene_viewer.exe" "${viewer_shape[$shape]}" 2 12 1) ;;
  *) echo "demo: unknown mode '$mode' (saver or view)" >&2; exit 2 ;;
esac

if [ "$private_display" = no ]; then
  echo "demo: running the $shape $mode on $DISPLAY"
  wine "${program[@]}"
  exit 0
fi

rm -rf "$shots"; mkdir -p "$shots"
echo "demo: no display; running the $shape $mode on a private Xvfb ($DISPLAY)"
wine "${program[@]}" &
program_pid=$!
sleep 3
for second in 3 6 9; do
  import -window root "$shots/$shape-$mode-${second}s.png"
  sleep 3
done
xdotool key space
wait "$program_pid" || true
echo "demo: screenshots in $shots:"
ls -1 "$shots"
