#!/usr/bin/env bash
# Runs every benchmark program under Wine (inside the test environment of ./dev bench),
# then the benchmark scripts, which drive Windows programs and Linux tools alike.
set -euo pipefail
out=$1; shift
root=$(cd "$(dirname "$0")/.." && pwd)
found=0
for bench in "$out"/tests/bench/*.exe; do
  [ -e "$bench" ] || continue
  found=1
  echo "== $(basename "$bench" .exe)"
  wine "$bench" "$@"
done
[ "$found" = 1 ] || echo "no benchmark programs are built"
for bench in "$root"/tests/bench/*.py; do
  echo "== $(basename "$bench" .py)"
  /usr/bin/python3 "$bench" "$out"
done
