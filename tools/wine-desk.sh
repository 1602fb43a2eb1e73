# Sourced by the developer scripts that run a Windows program for a person (./dev demo,
# ./dev try, ./dev pack), after cmake/test-env.sh: the one place that knows how to run a
# Windows program quietly in the project's own Wine prefix (build/demo-prefix), on the
# user's display when there is one, else on a private Xvfb display with screenshots.
# Inside ./dev test the test environment's prefix, display and HOME are used as they are.

# open_desk BUILD_DIR: exports WINEPREFIX, WINEDEBUG and friends, makes the prefix, and
# sets desk_private to yes when the programs run on a private display.
open_desk() {
  local build=$1
  desk_private=no
  [ -n "${TRIVOLUX_TEST_ENV:-}" ] && return
  # -all silences Wine's debug channels (a new prefix's err:ole lines among them) and keeps
  # Debian's wine script from saying on every start that wine32 is missing.
  export WINEPREFIX=$build/demo-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # Without a sound card ALSA's default device fails, and says so for every song: the songs
  # play to ALSA's null device then, as in the tests, through a HOME of the desk's own (the
  # user's X authority stays the user's).
  if ! grep -qs '^ *[0-9]' /proc/asound/cards; then
    export XAUTHORITY=${XAUTHORITY:-$HOME/.Xauthority} HOME=$build/demo-home
    write_null_sound_config "$HOME"
  fi
  # Wine binds its desktop to the display of the first program it starts in the prefix,
  # so the display must be there before anything runs under Wine.
  if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
    desk_private=yes
    TRIVOLUX_TEST_ENV=$build/test-env-demo
    mkdir -p "$TRIVOLUX_TEST_ENV"
    trap stop_test_env EXIT
    wineserver -k 2>/dev/null || true
    start_xvfb "$TRIVOLUX_TEST_ENV" 1024x768x24
  fi
  # Made apart, its output dropped: a prefix's first start also prints the loader's own
  # lines (the configuration directory made and updated), which WINEDEBUG does not reach.
  create_wine_prefix "$WINEPREFIX"
}

# show_program SHOTS NAME PROGRAM ARGS...: runs a program that shows something until a
# key ends it. On the user's display until the user ends it; on a private display for
# nine seconds, a screenshot of the screen every three saved to SHOTS as NAME-Ns.png.
show_program() {
  local shots=$1 name=$2
  shift 2
  if [ "$desk_private" = no ]; then
    echo "running $name on $DISPLAY"
    wine "$@"
    return 0
  fi
  rm -rf "$shots"; mkdir -p "$shots"
  echo "no display; running $name on a private Xvfb ($DISPLAY)"
  wine "$@" &
  local program_pid=$! second
  sleep 3
  for second in 3 6 9; do
    import -window root "$shots/$name-${second}s.png"
    sleep 3
  done
  # Escape ends a saver as any key does, and cancels a dialog rather than store its choice.
  xdotool key Escape
  wait "$program_pid" || true
  echo "screenshots in $shots:"
  ls -1 "$shots"
}

# install_saver NAME SCR: installs the saver file SCR as NAME the way a setup program
# would, C:\Program Files\NAME\NAME.scr, and sets saver_data_dir to its data folder, the
# first place the saver looks for its package and songs, made empty.
install_saver() {
  local name=$1 scr=$2 drive=$WINEPREFIX/drive_c
  saver_data_dir="$drive/ProgramData/Marrowind/Lumivox/$name"
  rm -rf "$saver_data_dir"
  mkdir -p "$drive/Program Files/$name" "$saver_data_dir"
  cp "$scr" "$drive/Program Files/$name/$name.scr"
}
