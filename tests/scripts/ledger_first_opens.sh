#!/usr/bin/env bash
# sorvane-lr processes started at the same moment on a ledger that does not
# exist yet, 2, 4, 8 and 16 at a time: every one records its condition, and
# the ledger holds them all. ROUNDS sets the rounds per count (default 3).
set -u
build=$1
tool=$build/main/sorvane-lr
rounds=${ROUNDS:-3}
source "$(dirname "$0")/sandbox.bash"
command -v sqlite3 >/dev/null || { echo "skipped: sqlite3 is not installed"; exit 77; }

record() { exec "$tool" condition --name "Paper $1" --process cyanotype --printer "Printer $1" --ledger "$ledger"; }

failures=0
report=""
for count in 2 4 8 16; do
  failed=0
  for round in $(seq 1 "$rounds"); do
    dir=$work/$count-$round
    mkdir -p "$dir"
    ledger=$dir/ledger.sqlite
    start_together "$dir" "$count" record
    for i in $(seq 1 "$count"); do
      if ! wait "${started[$((i - 1))]}"; then
        failed=$((failed + 1))
        echo "$count processes, round $round: $(cat "$dir/out-$i")"
      fi
    done
    recorded=$(sqlite3 "$ledger" "SELECT COUNT(*) FROM lightroom_conditions" 2>&1)
    if [ "$recorded" != "$count" ]; then
      echo "$count processes, round $round: the ledger holds $recorded conditions"
      failures=$((failures + 1))
    fi
    [ "$(sqlite3 "$ledger" 'PRAGMA journal_mode')" = wal ] || { echo "round $round: not WAL"; failures=$((failures + 1)); }
  done
  report="$report $failed of $((count * rounds)) failed with $count processes;"
  failures=$((failures + failed))
done
echo "first opens of one ledger:$report"
[ "$failures" -eq 0 ] || exit 1
