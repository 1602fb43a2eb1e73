#!/usr/bin/env bash
# CTest's emulator: runs a cross-built Windows program under Wine inside the test
# environment that cmake/test-env.sh prepares (its own prefix, display and sound).
set -u
if [ -z "${WINEPREFIX:-}" ] || [ -z "${DISPLAY:-}" ] || [ -z "${TRIVOLUX_TEST_ENV:-}" ]; then
  echo "wine-run.sh: no test environment; run the tests through ./dev test" >&2
  exit 2
fi
exec wine "$@"
