#!/usr/bin/env bash
# A look at one's own package before its setup program is made: installs it with the
# built saver the way a setup program would, in the project's Wine prefix, and runs it.
#   tools/try.sh BUILD_OUT [--preview|--config] PKG.dat [SONGS...]
# The songs play in the order given. On the user's display when there is one (move the
# mouse or press a key to end the saver); otherwise on a private Xvfb display, saving
# screenshots of the screen to build/try-shots/.
set -euo pipefail
out=$1
shift
mode=saver
case "${1:-}" in
  --preview) mode=preview; shift ;;
  --config) mode=config; shift ;;
esac
usage="usage: ./dev try [--preview|--config] PKG.dat [SONGS...]"
[ $# -ge 1 ] || { echo "$usage" >&2; exit 2; }
package=$1
shift
for file in "$package" "$@"; do
  [ -f "$file" ] || { echo "try: no such file: $file" >&2; exit 2; }
done
[[ "$package" == *.dat ]] || { echo "try: $package is not a package (PKG.dat)" >&2; exit 2; }
for song in "$@"; do
  [[ "${song,,}" =~ \.(mp3|wav)$ ]] || { echo "try: $song is not a song (.mp3 or .wav)" >&2; exit 2; }
done
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(dirname "$out")
source "$root/cmake/test-env.sh"
source "$root/tools/wine-desk.sh"

# The saver reads the package named as its own file, and its songs as juk00001.* and up.
name=$(basename "$package" .dat)
open_desk "$build"
install_saver "$name" "$out/shell/Trivolux.scr"
cp "$package" "$saver_data_dir/$name.dat"
number=0
for song in "$@"; do
  number=$((number + 1))
  extension=${song##*.}
  cp "$song" "$saver_data_dir/$(printf 'juk%05d' "$number").${extension,,}"
done

# The preview's host window, of this size, keeps it this long, then moves it and keeps it
# as long again.
preview_size=(400 300)
preview_seconds=10
saver="C:\\Program Files\\$name\\$name.scr"
case "$mode" in
  saver) program=("$saver" /s) ;;
  config) program=("$saver" /c) ;;
  preview) program=("$out/tests/shell/preview_host.exe" "$saver" "${preview_size[@]}" "$preview_seconds") ;;
esac
show_program "$build/try-shots" "$name-$mode" "${program[@]}"
