#!/usr/bin/env bash
# The ledger under stress: processes killed in the middle of measure leave a
# ledger that opens cleanly with every committed row, and processes writing one
# ledger at the same time all succeed.
set -euo pipefail
build=$1
source=$2
tool=$build/main/sorvane-lr
profile=$source/tests/fixtures/tool/dot-gain-gamma18.icc
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share
mkdir -p "$HOME"
ledger=$work/ledger.sqlite
fail() { echo "ledger reliability: $*"; exit 1; }
count() { sqlite3 "$ledger" "SELECT COUNT(*) FROM $1"; }

"$tool" condition --name "Stress" --process cyanotype --ledger "$ledger" > "$work/condition.txt"
code=$(sed -n 's/^condition \([0-9A-Z]\{8\}\)$/\1/p' "$work/condition.txt")
"$tool" chart "$code" --out "$work/chart" --ledger "$ledger" > "$work/chart.txt"
export_number=$(sed -n 's/^  chart export   //p' "$work/chart.txt")
python3 - "$(ls "$work"/chart/Chart-*-reference.json)" "$work/measured.ti1" <<'PY'
import json, sys
patches = sorted(json.load(open(sys.argv[1]))["patches"], key=lambda p: p["id"])
with open(sys.argv[2], "w") as out:
    out.write("CTI1\n\nCOLOR_REP \"RGB\"\n\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B\n")
    out.write("END_DATA_FORMAT\n\nNUMBER_OF_SETS %d\nBEGIN_DATA\n" % len(patches))
    for i, p in enumerate(patches):
        v = 100.0 * p["dv8"] / 255.0
        out.write("%d %.4f %.4f %.4f\n" % (i + 1, v, v, v))
    out.write("END_DATA\n")
PY
fakeread -l -R 0.2 "$profile" "$work/measured" >/dev/null
mkdir -p "$work/out"

# Killed at staggered moments; whatever committed before the kill must stay.
for delay in 0.005 0.01 0.02 0.03 0.05 0.08 0.12; do
  before_states=$(count lightroom_curve_states)
  before_measurements=$(count lightroom_measurements)
  "$tool" measure "$export_number" "$work/measured.ti3" --out "$work/out" --ledger "$ledger" >/dev/null 2>&1 &
  pid=$!
  sleep "$delay"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ "$(sqlite3 "$ledger" 'PRAGMA integrity_check')" = ok ] || fail "integrity after a kill at $delay s"
  [ "$(count lightroom_curve_states)" -ge "$before_states" ] || fail "a committed curve state was lost"
  [ "$(count lightroom_measurements)" -ge "$before_measurements" ] || fail "a committed measurement was lost"
done
# A writer killed inside an open transaction leaves uncommitted frames behind.
python3 - "$ledger" <<'PY' 2>/dev/null || true
import os, signal, sqlite3, sys
db = sqlite3.connect(sys.argv[1], isolation_level=None)
db.execute("PRAGMA journal_mode = WAL")
db.execute("BEGIN IMMEDIATE")
db.execute("INSERT INTO lightroom_chart_exports (curve_state_id, created_at, chart_identity, footer) VALUES (1, 0, 'x', 'x')")
os.kill(os.getpid(), signal.SIGKILL)
PY
exports_before=$(count lightroom_chart_exports)
"$tool" history "$code" --ledger "$ledger" > "$work/history.txt" || fail "history after the kills"
"$tool" measure "$export_number" "$work/measured.ti3" --out "$work/out" --ledger "$ledger" >/dev/null ||
  fail "measure after the kills"
[ "$(sqlite3 "$ledger" 'PRAGMA integrity_check')" = ok ] || fail "integrity after recovery"
[ -z "$(sqlite3 "$ledger" 'PRAGMA foreign_key_check')" ] || fail "foreign keys after recovery"
[ "$(count lightroom_chart_exports)" = "$exports_before" ] || fail "an uncommitted export survived"
[ "$(sqlite3 "$ledger" 'SELECT COUNT(*) FROM lightroom_measurements m WHERE m.solved_state_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM lightroom_curve_states s WHERE s.id = m.solved_state_id)')" = 0 ] ||
  fail "a measurement points at a missing state"

# Writers at the same time: every one succeeds, through the busy timeout and WAL.
states_before=$(count lightroom_curve_states)
exports_before=$(count lightroom_chart_exports)
pids=()
for i in 1 2 3 4; do
  mkdir -p "$work/out$i"
  "$tool" measure "$export_number" "$work/measured.ti3" --out "$work/out$i" --ledger "$ledger" >"$work/m$i.txt" 2>&1 &
  pids+=($!)
  "$tool" chart "$code" --out "$work/c$i" --ledger "$ledger" >"$work/c$i.txt" 2>&1 &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || fail "a concurrent writer failed: $(cat "$work"/m*.txt "$work"/c*.txt | grep error || true)"; done
[ "$(count lightroom_curve_states)" = $((states_before + 4)) ] || fail "concurrent measures lost a state"
[ "$(count lightroom_chart_exports)" = $((exports_before + 4)) ] || fail "concurrent charts lost an export"
[ "$(sqlite3 "$ledger" "SELECT COUNT(DISTINCT version) = COUNT(*) FROM lightroom_curve_states")" = 1 ] ||
  fail "two states share a version"
echo "ledger reliability ok"
