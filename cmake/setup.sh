#!/usr/bin/env bash
# Installs everything the build and the tests need from Debian's archive, then
# cross-builds, from their Debian source packages, the libraries Debian ships no MinGW
# build of: libjpeg-turbo with its TurboJPEG interface, and the package writer's HEIC
# (libde265, libheif) and WebP (libwebp) decoders; and the NSIS compiler for Windows with
# its stubs and plug-ins, for the authoring kit. GoogleTest is built from /usr/src by the
# project itself.
# Idempotent: every step is skipped when its result is already there.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TRIVOLUX_BUILD:-$root/build}
deps=$build/deps

packages=(
  g++-mingw-w64-x86-64-posix mingw-w64-tools cmake ninja-build
  wine wine64 xvfb xauth libgl1-mesa-dri libglx-mesa0 mesa-utils
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
  xdotool x11-utils imagemagick nasm sox googletest python3 python3-pytest
  dpkg-dev libasound2
  # What the authoring kit's compiler reads, watched by its test.
  inotify-tools
  # The setup programs: NSIS makes them from installer/Saver.nsi. The kit's own NSIS is
  # built with SCons, as Debian builds it, and links Debian's MinGW zlib.
  nsis scons libz-mingw-w64-dev
  # MP3 songs: MCI's MPEGVideo device decodes through GStreamer; lame makes the test song.
  gstreamer1.0-plugins-good gstreamer1.0-libav lame
  # EXIF orientation tags on the package writer's test photos.
  libimage-exiftool-perl
  # The package writer's HEIC and WebP test pictures, made by real encoders.
  libheif-examples webp
)

# Runs a step with its output in LOG, shown only when the step fails.
#   quietly LOG COMMAND...
quietly() {
  local log=$1
  shift
  mkdir -p "$(dirname "$log")"
  "$@" >"$log" 2>&1 || { tail -n 40 "$log" >&2; echo "setup: failed; the whole output is in $log" >&2; return 1; }
}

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
  echo "setup: installing from Debian's archive: $(echo $missing | tr '\n' ' ')"
  quietly "$deps/apt-update.log" as_root apt-get update -q
  # shellcheck disable=SC2086
  quietly "$deps/apt-install.log" \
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
  quietly "$deps/apt-update.log" as_root apt-get update -q
}

# The versions of Debian's source package PACKAGE the archive lists, newest first.
listed_versions() {
  { apt-cache showsrc "$1" 2>/dev/null || true; } | sed -n 's/^Version: //p' | sort -urV
}

# Debian's source package PACKAGE unpacked into $deps/src/PACKAGE, of the newest version
# the archive lists that downloads and is newer than FLOOR (any, without FLOOR). The
# archive may list a security update whose files it no longer serves, so the older
# versions it lists are tried after it, with a warning naming both. Fails, leaving
# nothing, when no such version downloads.
#   fetch_source PACKAGE [FLOOR]
fetch_source() {
  local package=$1 floor=${2:-} download=$deps/src/$1.download newest= version fetched=
  for version in $(listed_versions "$package"); do
    : "${newest:=$version}"
    [ -n "$floor" ] && dpkg --compare-versions "$version" le "$floor" && break
    rm -rf "$download"
    mkdir -p "$download"
    (cd "$download" && apt-get source -q --download-only "$package=$version" >/dev/null 2>&1) &&
      fetched=$version && break
  done
  if [ -z "$fetched" ]; then
    rm -rf "$download"
    [ -n "$floor" ] && [ -n "$newest" ] &&
      echo "setup: warning: $package $newest is listed but does not download; keeping the build of $floor" >&2
    return 1
  fi
  [ "$fetched" = "$newest" ] ||
    echo "setup: warning: $package $newest is listed but does not download; building the older $fetched" >&2
  rm -rf "${deps:?}/src/$package"
  # apt-get checked every file it fetched against the archive's signed index; the
  # .dsc's own signature is its uploader's, whose key only Debian's keyring package
  # holds, so dpkg-source would only warn that it cannot check it.
  (cd "$download" && dpkg-source --no-check -x ./*.dsc "../$package" >/dev/null) ||
    { echo "setup: $package $fetched does not unpack" >&2; exit 1; }
  rm -rf "$download"
}

# A cache's marker: its first line is what the build depends on (KEY), its second the
# source package and its version ("PACKAGE VERSION").
#   write_marker MARKER KEY PACKAGE
write_marker() {
  local version
  version=$(dpkg-parsechangelog -l "$deps/src/$3/debian/changelog" -S Version)
  printf '%s\n%s %s\n' "$2" "$3" "$version" >"$1"
}

# The version of PACKAGE a cache was built from, when its marker's first line is KEY;
# nothing otherwise (a marker of an older setup names no version, so its cache is built
# again once).
#   cached_version MARKER KEY PACKAGE
cached_version() {
  [ -f "$1" ] && [ "$(head -n 1 "$1")" = "$2" ] || return 0
  awk -v package="$3" 'NR == 2 && $1 == package { print $2 }' "$1"
}

# Whether the cache built from version BUILT of PACKAGE (empty: no usable cache) is to be
# built again; if so, the source to build it from is in $deps/src/PACKAGE. A cache of an
# older version than the archive lists is kept only while no newer one downloads.
#   needs_build PACKAGE BUILT
needs_build() {
  local package=$1 built=$2 newest
  ensure_source_entry
  newest=$(listed_versions "$package" | head -n 1)
  [ -n "$built" ] && { [ -z "$newest" ] || [ "$built" = "$newest" ]; } && return 1
  fetch_source "$package" "$built" && return
  [ -n "$built" ] && return 1
  echo "setup: no version of Debian's source package $package downloads" >&2
  exit 1
}

# Cross-builds the CMake project of Debian's source package PACKAGE, static, into
# $deps/NAME. The marker's first line holds the options it was built with, so a cached
# build made with other options (an older checkout's) is built again; options that only
# say where things lie on this machine (EXTRA) stay out of it, so a copied build tree is
# kept.
#   build_library NAME PACKAGE OPTIONS-ARRAY [EXTRA...]
build_library() {
  local name=$1 package=$2
  local -n options=$3
  shift 3
  local prefix=$deps/$name
  local marker=$prefix/.built
  needs_build "$package" "$(cached_version "$marker" "${options[*]}" "$package")" || return 0
  rm -rf "$deps/$name-build" "$prefix"
  # -Wno-dev: the policy warnings of these projects' own CMake files are for their authors.
  cmake -S "$deps/src/$package" -B "$deps/$name-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" --log-level=WARNING -Wno-dev "${options[@]}" "$@" >/dev/null
  cmake --build "$deps/$name-build" >/dev/null
  cmake --install "$deps/$name-build" >/dev/null
  write_marker "$marker" "${options[*]}" "$package"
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

# NSIS for Windows, built into $deps/nsis in the layout its compiler reads on Windows:
# makensis.exe there only starts Bin/makensis.exe, the compiler, which finds Stubs,
# Plugins, Include and Contrib in the folder above its own. The stubs, the plug-ins and
# the launcher are built by NSIS's own SCons build, as Debian builds them, for 64-bit
# Unicode only; the compiler, which that build makes only for the machine it runs on, by
# cmake/makensis. Its marker's key is the options and our CMake project.
nsis_plugins=(System nsDialogs)
nsis_utils=(SubStart UIs)
nsis_all_plugins=(AdvSplash Banner BgImage Dialer InstallOptions LangDLL Library/TypeLib Math nsDialogs
  nsExec NSISdl Splash StartMenu System UserInfo VPatch/Source/Plugin)
nsis_all_utils=(Library/RegTool MakeLangId Makensisw "NSIS Menu" UIs SubStart VPatch/Source/GenPat zip2exe)

# The comma-separated names of WORDS... that are not in KEEP...: SCons's SKIP lists.
#   skip_list KEEP-ARRAY WORDS...
skip_list() {
  local -n keep=$1
  shift
  local word skipped=()
  for word in "$@"; do
    [[ " ${keep[*]} " == *" $word "* ]] || skipped+=("$word")
  done
  (IFS=,; echo "${skipped[*]}")
}

nsis_options=(
  UNICODE=yes TARGET_ARCH=amd64 XGCC_W32_PREFIX=x86_64-w64-mingw32- NSIS_CONFIG_CONST_DATA_PATH=no
  SKIPSTUBS=bzip2 SKIPDOC=COPYING "SKIPPLUGINS=$(skip_list nsis_plugins "${nsis_all_plugins[@]}")"
  "SKIPUTILS=$(skip_list nsis_utils "${nsis_all_utils[@]}")"
)

build_nsis() {
  local prefix=$deps/nsis work=$deps/nsis-build source=$deps/src/nsis
  local marker=$prefix/.built
  local key version major minor revision
  key="${nsis_options[*]} makensis:$(cat "$root"/cmake/makensis/* | sha1sum | cut -c1-16)"
  needs_build nsis "$(cached_version "$marker" "$key" nsis)" || return 0
  echo "setup: building NSIS for Windows from Debian's source package (a few seconds)"
  rm -rf "$work" "$prefix"
  mkdir -p "$work"
  version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
  # The version parts as Debian's own build takes them: 3.08-3+deb12u1 is 3, 08, 3.
  IFS='.-+~' read -r major minor revision _ <<<"$version"
  (cd "$source" && quietly "$work/scons.log" scons -j "$(nproc)" "${nsis_options[@]}" \
    VERSION="$version" VER_MAJOR="$major" VER_MINOR="$minor" VER_REVISION="$revision" \
    PREFIX=/ PREFIX_DEST="$prefix" utils install-stubs install-plugins install-data install-utils)
  cp "$source/build/urelease/SubStart/substart.exe" "$prefix/makensis.exe"
  cp "$source/COPYING" "$prefix/COPYING"
  quietly "$work/cmake.log" cmake -S "$root/cmake/makensis" -B "$work/makensis" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DNSIS_SOURCE="$source" -DNSIS_CONFIG="$source/build/urelease/config"
  quietly "$work/makensis.log" cmake --build "$work/makensis"
  quietly "$work/install.log" cmake --install "$work/makensis"
  write_marker "$marker" "$key" nsis
  echo "setup: NSIS $version built into $prefix"
}

# Sourced (by its test), it only defines its steps.
[ "${BASH_SOURCE[0]}" = "$0" ] || return 0

install_packages
build_library libjpeg libjpeg-turbo libjpeg_options
build_library libde265 libde265 libde265_options
build_library libheif libheif libheif_options \
  -DLIBDE265_INCLUDE_DIR="$deps/libde265/include" -DLIBDE265_LIBRARY="$deps/libde265/lib/libde265.a"
build_library libwebp libwebp libwebp_options
build_nsis
