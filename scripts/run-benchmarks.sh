#!/usr/bin/env bash
# Runs every benchmark executable in the given folder, one after the other.
set -euo pipefail
dir="$1"
export QT_QPA_PLATFORM=offscreen
status=0
for b in "$dir"/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" || status=1
done
exit $status
