#!/usr/bin/env bash
# Installs everything the build and the tests need from Debian's archive, then
# cross-builds, from their Debian source packages, the libraries Debian ships no MinGW
# build of: libjpeg-turbo with its TurboJPEG interface, and the package writer's HEIC
# (libde265, libheif) and WebP (libwebp) decoders. GoogleTest is built from /usr/src by
# the project itself.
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
  # The package writer's HEIC and WebP test pictures, made by real encoders.
  libheif-examples webp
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

# Debian's source package PACKAGE unpacked into $deps/src/PACKAGE. The newest version
# first; the archive may list a security update whose files it no longer serves, so the
# older versions it lists are tried after it.
fetch_source() {
  local package=$1 version
  rm -rf "${deps:?}/src/$package"
  mkdir -p "$deps/src/$package.download"
  (
    cd "$deps/src/$package.download"
    apt-get source -q --download-only "$package" >/dev/null 2>&1 ||
      for version in $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -rV); do
        apt-get source -q --download-only "$package=$version" >/dev/null 2>&1 && break
      done
    dpkg-source -x ./*.dsc "../$package" >/dev/null
  )
  rm -rf "$deps/src/$package.download"
}

# Cross-builds the CMake project of Debian's source package PACKAGE, static, into
# $deps/NAME. The marker file holds the options it was built with, so a cached build made
# with other options (an older checkout's) is built again; options that only say where
# things lie on this machine (EXTRA) stay out of it, so a copied build tree is kept.
#   build_library NAME PACKAGE OPTIONS-ARRAY [EXTRA...]
build_library() {
  local name=$1 package=$2
  local -n options=$3
  shift 3
  local prefix=$deps/$name
  local marker=$prefix/.built
  [ -f "$marker" ] && [ "$(cat "$marker")" = "${options[*]}" ] && return
  ensure_source_entry
  rm -rf "$deps/$name-build" "$prefix"
  fetch_source "$package"
  cmake -S "$deps/src/$package" -B "$deps/$name-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" --log-level=WARNING "${options[@]}" "$@" >/dev/null
  cmake --build "$deps/$name-build" >/dev/null
  cmake --install "$deps/$name-build" >/dev/null
  echo "${options[*]}" >"$marker"
  echo "setup: $package built into $prefix"
}

libjpeg_options=(
  -DCMAKE_BUILD_TYPE=Release -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=ON
  -DWITH_SIMD=ON -DREQUIRE_SIMD=ON -DCMAKE_POSITION_INDEPENDENT_CODE=OFF
)

# The decoder alone: no SDL viewer, no example decoder, no encoder.
libde265_options=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DENABLE_SDL=OFF -DENABLE_DECODER=OFF
  -DENABLE_ENCODER=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF
)

# HEIC decoding through libde265, built in; every encoder, every other codec, plugin
# loading and the examples off. Its pkg-config look-ups would find the host's libraries
# (a gdk-pixbuf loader): it gets none.
libheif_options=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DENABLE_PLUGIN_LOADING=OFF
  -DWITH_LIBDE265=ON -DWITH_LIBDE265_PLUGIN=OFF -DWITH_X265=OFF -DWITH_DAV1D=OFF
  -DWITH_AOM_ENCODER=OFF -DWITH_AOM_DECODER=OFF -DWITH_SvtEnc=OFF -DWITH_RAV1E=OFF
  -DWITH_EXAMPLES=OFF -DWITH_DEFLATE_HEADER_COMPRESSION=OFF
  -DPKG_CONFIG_EXECUTABLE=/bin/false -DCMAKE_POSITION_INDEPENDENT_CODE=OFF
)

# The decoder and the demuxer (an animation's first frame); no tools, no mux library.
libwebp_options=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DWEBP_BUILD_ANIM_UTILS=OFF
  -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF
  -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_LIBWEBPMUX=OFF -DWEBP_BUILD_WEBPMUX=OFF
  -DWEBP_BUILD_EXTRAS=OFF -DWEBP_USE_THREAD=ON -DCMAKE_POSITION_INDEPENDENT_CODE=OFF
)

install_packages
build_library libjpeg libjpeg-turbo libjpeg_options
build_library libde265 libde265 libde265_options
build_library libheif libheif libheif_options \
  -DLIBDE265_INCLUDE_DIR="$deps/libde265/include" -DLIBDE265_LIBRARY="$deps/libde265/lib/libde265.a"
build_library libwebp libwebp libwebp_options
