#!/usr/bin/env bash
# Two or four velinor launched at the same moment by one user: exactly one
# keeps running, and every other launch hands over and ends with status 0.
set -u
build=$1
source "$(dirname "$0")/sandbox.bash"
export QT_QPA_PLATFORM=offscreen
velinor=$build/VelinorApp/velinor
started=()
trap 'for p in "${started[@]}"; do kill -9 "$p" 2>/dev/null; done; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
fail() { echo "$1"; exit 1; }
launch() { exec "$velinor"; }

for count in 2 2 2 2 2 2 2 2 2 2 4 4 4 4; do
  launch_round "$count" launch || exit 1
  kill -TERM "$runner"
  wait "$runner" || fail "the running velinor did not quit cleanly"
done
echo "launches at the same moment leave one velinor running"
