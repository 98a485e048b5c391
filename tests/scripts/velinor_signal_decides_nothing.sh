#!/usr/bin/env bash
# SIGTERM answers no alert for the user, neither the one open at the signal
# nor the ones the ending velinor would open after it: two unmarked curves
# opened at launch each ask "Which way was this curve built?" (no Cancel);
# with the first question open at SIGTERM neither curve's direction is
# stored, and velinor ends with status 0 at once.
set -u
build=$1
source "$(dirname "$0")/sandbox.bash"
export QT_QPA_PLATFORM=offscreen
velinor=$build/VelinorApp/velinor
pid=
trap 'kill -9 $pid 2>/dev/null; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
fail() { echo "$1"; exit 1; }
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null; }
# Settled once it has used no CPU for a second: waiting in an alert.
settle() {
  local before now
  before=$(ticks "$pid")
  for _ in $(seq 1 120); do
    sleep 1
    kill -0 "$pid" 2>/dev/null || fail "velinor ended before its alert: $(cat "$work/out")"
    now=$(ticks "$pid")
    [ "$now" = "$before" ] && return
    before=$now
  done
  fail "velinor never settled"
}
terminate() {
  local start
  start=$(date +%s%N)
  kill -TERM "$pid"
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "velinor still runs 5 s after SIGTERM with $1 open"
  wait "$pid"
  local status=$?
  [ "$status" -eq 0 ] || fail "velinor ended with status $status after SIGTERM with $1 open: $(cat "$work/out")"
  echo "$1: ended $((($(date +%s%N) - start) / 1000000)) ms after SIGTERM"
}

export XDG_RUNTIME_DIR=$work/run
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
grep -v 'VLN-DOMAIN' "$2/tests/fixtures/fuzz/curveimports_fuzzer/gamma.cube" >"$work/first.cube"
cp "$work/first.cube" "$work/second.cube"
"$velinor" "$work/first.cube" "$work/second.cube" >"$work/out" 2>&1 &
pid=$!
settle
terminate "the curve-direction question"
if grep -rqs "CorrectionDomainByPath" "$XDG_CONFIG_HOME"; then
  fail "a curve's direction was stored though nobody answered: $(grep -rh -A3 CorrectionDomainByPath "$XDG_CONFIG_HOME")"
fi

echo "the curve-direction question open at SIGTERM, and the one after it, decide nothing"
