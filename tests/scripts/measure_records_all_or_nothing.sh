#!/usr/bin/env bash
# A measure that fails or is killed part way records nothing: the ledger never
# holds a measurement without the curve state solved from it. The ledger's
# disk fills at several levels during measure (a small tmpfs, which only root
# can mount), and measure is killed at random moments in 200 runs.
set -euo pipefail
build=$1
source=$2
tool=$build/main/sorvane-lr
print=$source/tests/scripts/simulated_sheet.py
source "$source/tests/scripts/sandbox.bash"
fail() { echo "measure all or nothing: $*"; exit 1; }
# Measurements that measure recorded without the state solved from them
# (verify's rows have no state by design, and measure never writes those).
orphans() {
  sqlite3 "$1" "SELECT COUNT(*) FROM lightroom_measurements WHERE solved_state_id IS NULL AND
    (note IS NULL OR note NOT LIKE 'verification — %')"
}
counts() { sqlite3 "$1" "SELECT (SELECT COUNT(*) FROM lightroom_measurements) || '/' || (SELECT COUNT(*) FROM lightroom_curve_states)"; }

pristine=$work/pristine.sqlite
code=$("$tool" condition --name "Full disk" --process salt --ledger "$pristine" | sed -n 's/^condition \([0-9A-Z]\{8\}\)$/\1/p')
number=$("$tool" chart "$code" --out "$work/chart" --cell-pixels 8 --ledger "$pristine" | sed -n 's/^  chart export   //p')
python3 "$print" "$work"/chart/*-reference.json "$work"/chart/*-develop.xmp "$work/sheet.ti3" 5
mkdir -p "$work/out"
sqlite3 "$pristine" .dump > "$work/pristine.dump"

# The disk that holds the ledger fills: at every level the run either records
# the measurement with its state or records nothing and says the disk is full.
if [ "$(id -u)" != 0 ]; then
  echo "skipped the full disk: mounting a small tmpfs needs root"
elif ! mkdir -p "$work/disk" || ! mount -t tmpfs -o size=1m tmpfs "$work/disk" 2>/dev/null; then
  echo "skipped the full disk: this machine refuses to mount a tmpfs"
else
  trap 'umount "$work/disk" 2>/dev/null || true; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
  ledger=$work/disk/ledger.sqlite
  refused=0 recorded=0
  for free in 4 8 16 24 32 40 44 48 52 56 64 80 96 128 192; do
    rm -f "$work"/disk/*
    cp "$pristine" "$ledger"
    leave_free "$work/disk" "$free"
    if "$tool" measure "$number" "$work/sheet.ti3" --out "$work/out" --ledger "$ledger" > "$work/full.out" 2> "$work/full.err"; then
      status=recorded
    else
      status=refused
    fi
    rm -f "$work/disk/filler"
    if [ $status = refused ]; then
      refused=$((refused + 1))
      grep -q "the disk is full" "$work/full.err" || fail "with $free KB free the failure was not told as a full disk: $(cat "$work/full.err")"
      sqlite3 "$ledger" .dump > "$work/full.dump"
      cmp -s "$work/pristine.dump" "$work/full.dump" ||
        fail "with $free KB free measure failed but changed the ledger: $(diff "$work/pristine.dump" "$work/full.dump" | grep '^>' | head -3)"
    else
      recorded=$((recorded + 1))
      [ "$(counts "$ledger")" = "1/2" ] || fail "with $free KB free measure recorded $(counts "$ledger") measurements/states"
    fi
    [ "$(orphans "$ledger")" = 0 ] || fail "with $free KB free a measurement was left without its curve state"
  done
  [ $refused -gt 0 ] && [ $recorded -gt 0 ] || fail "the levels did not span a failing and a passing run ($refused refused, $recorded recorded)"
  umount "$work/disk"
fi

# Killed at random moments: 200 runs, ten at a time, each killed somewhere in
# the time a whole run takes.
ledger=$work/ledger.sqlite
cp "$pristine" "$ledger"
start=$(date +%s%N)
"$tool" measure "$number" "$work/sheet.ti3" --out "$work/out" --ledger "$ledger" > /dev/null
took_ms=$((($(date +%s%N) - start) / 1000000))
RANDOM=66
for round in $(seq 1 20); do
  pids=()
  for _ in $(seq 1 10); do
    "$tool" measure "$number" "$work/sheet.ti3" --out "$work/out" --ledger "$ledger" > /dev/null 2>&1 &
    pid=$!
    delay=$((RANDOM % (took_ms + 1)))
    (sleep "$((delay / 1000)).$(printf '%03d' $((delay % 1000)))"; kill -9 "$pid" 2>/dev/null || true) &
    pids+=("$pid" $!)
  done
  # The shell's own "Killed" lines are noise here.
  { for pid in "${pids[@]}"; do wait "$pid" || true; done; } 2>/dev/null
  [ "$(orphans "$ledger")" = 0 ] || fail "after round $round of kills $(orphans "$ledger") measurements have no curve state"
done
[ "$(sqlite3 "$ledger" 'PRAGMA integrity_check')" = ok ] || fail "the ledger is damaged after the kills"
echo "measure recorded all or nothing: $(counts "$ledger") measurements/states after 200 killed runs"
