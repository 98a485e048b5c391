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
  round=$work/round-$RANDOM$RANDOM
  mkdir -p -m 0700 "$round/run"
  export XDG_RUNTIME_DIR=$round/run
  start_together "$round" "$count" launch
  # Settled once every launch but one has ended, or after 60 s.
  for _ in $(seq 1 600); do
    running=0
    for p in "${started[@]}"; do kill -0 "$p" 2>/dev/null && running=$((running + 1)); done
    [ "$running" -le 1 ] && break
    sleep 0.1
  done
  [ "$running" -eq 1 ] || fail "$running of $count velinor launched together are running"
  for i in $(seq 1 "$count"); do
    p=${started[$((i - 1))]}
    kill -0 "$p" 2>/dev/null && continue
    wait "$p" || fail "a later launch ended with status $?: $(cat "$round/out-$i")"
  done
  for p in "${started[@]}"; do
    kill -0 "$p" 2>/dev/null || continue
    kill -TERM "$p"
    wait "$p" || fail "the running velinor did not quit cleanly"
  done
done
echo "launches at the same moment leave one velinor running"
