#!/usr/bin/env bash
# Installs everything the build and the tests need from Debian's archive, then
# cross-builds the two libraries Debian ships no MinGW build of (libjpeg-turbo, with its
# TurboJPEG interface, from its Debian source package; GoogleTest is built from /usr/src
# by the project itself).
# Idempotent: every step is skipped when its result is already there.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${TRIVOLUX_BUILD:-$root/build}
deps=$build/deps

packages=(
  g++-mingw-w64-x86-64-posix mingw-w64-tools cmake ninja-build
  wine wine64 xvfb xauth libgl1-mesa-dri libglx-mesa0 mesa-utils
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
  xdotool x11-utils imagemagick nasm sox googletest python3 python3-pytest
  dpkg-dev libasound2
  # The setup programs: NSIS makes them from installer/Saver.nsi.
  nsis
  # MP3 songs: MCI's MPEGVideo device decodes through GStreamer; lame makes the test song.
  gstreamer1.0-plugins-good gstreamer1.0-libav lame
  # EXIF orientation tags on the package writer's test photos.
  libimage-exiftool-perl
)

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

missing_packages() {
  local p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

install_packages() {
  local missing
  missing=$(missing_packages)
  [ -z "$missing" ] && return
  echo "setup: installing $(echo $missing | tr '\n' ' ')"
  as_root apt-get update -q
  # shellcheck disable=SC2086
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
}

# apt-get source needs a deb-src entry; derive one from the configured binary sources.
ensure_source_entry() {
  if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return
  fi
  local out=/etc/apt/sources.list.d/trivolux-deb-src.sources
  if ls /etc/apt/sources.list.d/*.sources >/dev/null 2>&1; then
    cat /etc/apt/sources.list.d/*.sources |
      awk 'BEGIN{RS="";ORS="\n\n"} /Types:[^\n]*deb/ && /URIs:/ {sub(/Types:[^\n]*/,"Types: deb-src"); print}' |
      as_root tee "$out" >/dev/null
  fi
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list | as_root tee -a /etc/apt/sources.list.d/trivolux-deb-src.list >/dev/null
  fi
  as_root apt-get update -q
}

# The options the library is built with. The marker file holds them, so a cached build
# made with other options (an older checkout's, without TurboJPEG) is built again.
libjpeg_options=(
  -DCMAKE_BUILD_TYPE=Release -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=ON
  -DWITH_SIMD=ON -DREQUIRE_SIMD=ON -DCMAKE_POSITION_INDEPENDENT_CODE=OFF
)

build_libjpeg() {
  local prefix=$deps/libjpeg
  local marker=$prefix/.built
  [ -f "$marker" ] && [ "$(cat "$marker")" = "${libjpeg_options[*]}" ] && return
  ensure_source_entry
  rm -rf "$deps/src" "$deps/libjpeg-build" "$prefix"
  mkdir -p "$deps/src"
  (cd "$deps/src" && apt-get source -q --download-only libjpeg-turbo >/dev/null &&
     dpkg-source -x ./*.dsc libjpeg-turbo >/dev/null)
  cmake -S "$deps/src/libjpeg-turbo" -B "$deps/libjpeg-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${libjpeg_options[@]}" >/dev/null
  cmake --build "$deps/libjpeg-build" >/dev/null
  cmake --install "$deps/libjpeg-build" >/dev/null
  echo "${libjpeg_options[*]}" >"$marker"
  echo "setup: libjpeg-turbo built into $prefix"
}

install_packages
build_libjpeg
