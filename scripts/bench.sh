#!/usr/bin/env bash
# Runs every benchmark program of a release build.
set -euo pipefail
build=${1:-build/release}
for prog in "$build"/bin/bench_*; do
  [ -x "$prog" ] || continue
  echo "== $(basename "$prog")"
  "$prog"
done
