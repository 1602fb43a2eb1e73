#!/usr/bin/env bash
# CTest's emulator: runs a cross-built Windows program under Wine inside the test
# environment that cmake/test-env.sh prepares (its own prefix, display and sound).
set -u
if [ -z "${WINEPREFIX:-}" ] || [ -z "${DISPLAY:-}" ] || [ -z "${TRIVOLUX_TEST_ENV:-}" ]; then
  echo "wine-run.sh: no test environment; run the tests through ./dev test" >&2
  exit 2
fi
# Wine's own service processes, started on demand by the first program, live as long
# as the server and inherit that program's output: give them a file, never CTest's
# pipe, or CTest would wait for them to the end of the run.
output=$(mktemp "$TRIVOLUX_TEST_ENV/output.XXXXXX")
wine "$@" >"$output" 2>&1
status=$?
cat "$output"
rm -f "$output"
exit $status
