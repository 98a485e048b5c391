#!/usr/bin/env bash
# Sixteen runs recording one new condition at the same moment, twenty times
# over on a fresh ledger: every run succeeds and prints curve v1, and the
# ledger holds the one condition with its one starting curve.
set -euo pipefail
build=$1
source=$2
tool=$build/main/sorvane-lr
source "$source/tests/scripts/sandbox.bash"
fail() { echo "condition recorded at once: $*"; exit 1; }

record() {  # i
  "$tool" condition --name "Same new" --printer P900 --negative --ledger "$round_dir/ledger.sqlite"
}

for round in $(seq 1 20); do
  round_dir=$work/round$round
  mkdir -p "$round_dir"
  start_together "$round_dir" 16 record
  for i in "${!started[@]}"; do
    wait "${started[$i]}" || fail "round $round: run $((i + 1)) failed: $(cat "$round_dir/out-$((i + 1))")"
  done
  for i in $(seq 1 16); do
    footer=$(sed -n '/^  chart footer:$/{n;p}' "$round_dir/out-$i")
    case "$footer" in
      *"  -  curve v1  -  "*) ;;
      *) fail "round $round: run $i printed another footer: $(cat "$round_dir/out-$i")" ;;
    esac
  done
  states=$(sqlite3 "$round_dir/ledger.sqlite" "SELECT COUNT(*) || ' ' || MAX(version) || ' ' || MIN(orientation) FROM lightroom_curve_states")
  conditions=$(sqlite3 "$round_dir/ledger.sqlite" "SELECT COUNT(*) FROM lightroom_conditions")
  [ "$conditions" = 1 ] && [ "$states" = "1 1 negative" ] ||
    fail "round $round: $conditions conditions and curve states (count, highest version, orientation) $states"
done
echo "condition recorded at once: one condition at v1 in every round"
