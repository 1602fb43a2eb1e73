#!/usr/bin/env bash
# Runs every benchmark program under Wine (inside the test environment of ./dev bench).
set -euo pipefail
out=$1; shift
found=0
for bench in "$out"/tests/bench/*.exe; do
  [ -e "$bench" ] || continue
  found=1
  echo "== $(basename "$bench" .exe)"
  wine "$bench" "$@"
done
[ "$found" = 1 ] || echo "no benchmark programs are built"
