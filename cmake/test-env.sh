# Sourced by ./dev: the isolated environment in which the Windows programs run.
# Its own WINEPREFIX (a fresh clone, every run, of a template made once in the build
# tree, so no run sees what an earlier one left behind), its own Xvfb display with
# GLX (the number is chosen by Xvfb itself, so parallel runs never collide), its own
# HOME whose ALSA configuration sends all sound to the null device. The user's display,
# prefix and sound set-up are never touched.

test_env_dir() { echo "$1/test-env"; }

create_wine_prefix() {
  local prefix=$1
  [ -f "$prefix/.trivolux-ready" ] && return
  rm -rf "$prefix"
  # No Mono or Gecko: their install prompts would block an unattended start.
  WINEPREFIX=$prefix WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
  WINEPREFIX=$prefix wineserver -w
  touch "$prefix/.trivolux-ready"
}

# clone_wine_prefix TEMPLATE TARGET: a private prefix in a second. The large program
# files, which Wine only reads, are hard links; the registry files (the system one is
# large, and the server rewrites them in place, which would write through a link into
# the template and every other clone) and everything small (ini files and the like)
# are copied, so the template never changes.
clone_wine_prefix() {
  local template=$1 target=$2
  rm -rf "$target"
  mkdir -p "$target"
  (cd "$template" && find . -type d -print0 | (cd "$target" && xargs -0 mkdir -p))
  (cd "$template" && find . -type f -size +255k ! -name '*.reg' -print0 | xargs -0 -r cp -l --parents -t "$target")
  (cd "$template" && find . \( -type f \( -size -256k -o -name '*.reg' \) -o -type l \) -print0 |
     xargs -0 -r cp -a --parents -t "$target")
}

write_null_sound_config() {
  local home=$1
  mkdir -p "$home"
  cat >"$home/.asoundrc" <<'ASOUND'
pcm.!default { type null }
ctl.!default { type hw card 0 }
ASOUND
}

start_xvfb() {
  local dir=$1 screen=${2:-1024x768x24} fifo
  fifo=$dir/displayfd
  rm -f "$fifo"; mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$screen" +extension GLX -nolisten tcp -noreset \
    3>"$fifo" >"$dir/xvfb.log" 2>&1 &
  echo $! >"$dir/xvfb.pid"
  local number
  read -r -t 20 number <"$fifo" || { echo "Xvfb did not start (see $dir/xvfb.log)" >&2; return 1; }
  rm -f "$fifo"
  export DISPLAY=":$number"
}

# start_test_env BUILD_DIR [SCREEN]: exports WINEPREFIX, DISPLAY, HOME and friends.
start_test_env() {
  local build=$1 dir
  dir=$(test_env_dir "$build")
  mkdir -p "$dir"
  export TRIVOLUX_TEST_ENV=$dir
  export HOME=$dir/home XDG_CONFIG_HOME=$dir/home/.config XDG_DATA_HOME=$dir/home/.local/share
  write_null_sound_config "$HOME"
  # Without the crash debugger a program that crashes ends at once, and its test fails,
  # instead of hanging in the debugger until the test's time runs out.
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
  export TRIVOLUX_WINE_TEMPLATE=$build/wine-template WINEPREFIX=$dir/prefix
  # The display first: even creating the prefix must not draw on the user's display.
  start_xvfb "$dir" "${2:-1024x768x24}"
  create_wine_prefix "$TRIVOLUX_WINE_TEMPLATE"
  clone_wine_prefix "$TRIVOLUX_WINE_TEMPLATE" "$WINEPREFIX"
  # A server that outlives single programs, started apart from any test's output: a
  # server that a test program started would hold that test's output pipe open.
  wineserver -p </dev/null >/dev/null 2>&1
}

stop_test_env() {
  local dir=${TRIVOLUX_TEST_ENV:-}
  [ -n "$dir" ] || return 0
  wineserver -k 2>/dev/null || true
  if [ -f "$dir/xvfb.pid" ]; then
    kill "$(cat "$dir/xvfb.pid")" 2>/dev/null || true
    rm -f "$dir/xvfb.pid"
  fi
}
