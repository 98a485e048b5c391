#!/usr/bin/env bash
# A weak ink leaves a sheet whose full ink reads L* 86.5, about 10 L* below the
# paper. Readings joined to the wrong patches spread over much of so short a
# range, far less than over a whole one: a column-ordered file without patch
# numbers, or readings beside shuffled numbers, are refused and record
# nothing; the same sheet in the chart's order, noisy or not, is taken.
set -euo pipefail
build=$1
source=$2
tool=$build/main/sorvane-lr
print=$source/tests/scripts/simulated_sheet.py
source "$source/tests/scripts/sandbox.bash"
ledger=$work/ledger.sqlite
fail() { echo "short range sheet: $*"; exit 1; }

code=$("$tool" condition --name "Weak ink" --process "inkjet pigment" --ledger "$ledger" | sed -n 's/^condition \([0-9A-Z]\{8\}\)$/\1/p')
number=$("$tool" chart "$code" --out "$work/chart" --cell-pixels 8 --ledger "$ledger" | sed -n 's/^  chart export   //p')
mkdir -p "$work/files" "$work/out"
for seed in 1 2 3; do
  for case in "columns none 0.3|does not number its patches" "shuffled-ids id 0.3|numbers its patches" \
              "shuffled-ids id+name 1.0|numbers its patches"; do
    read -r order labels noise <<<"${case%|*}"
    file=$work/files/$order-$labels-$noise-$seed.ti3
    python3 "$print" "$work"/chart/*-reference.json "$work"/chart/*-develop.xmp "$file" "$seed" --full-ink 86.5 \
      --noise "$noise" --order "$order" --labels "$labels"
    sqlite3 "$ledger" .dump > "$work/before.dump"
    if "$tool" measure "$number" "$file" --out "$work/out" --ledger "$ledger" > "$work/out.txt" 2> "$work/err.txt"; then
      fail "$order/$labels (seed $seed) was accepted: $(grep 'range' "$work/out.txt" | head -2)"
    fi
    grep -q "^error: the readings do not fit this chart: copies of one tonal value disagree by [0-9.]* L\* on a typical step" "$work/err.txt" &&
      grep -q "${case#*|}" "$work/err.txt" || fail "$order/$labels (seed $seed) was not told why: $(cat "$work/err.txt")"
    sqlite3 "$ledger" .dump > "$work/after.dump"
    cmp -s "$work/before.dump" "$work/after.dump" || fail "$order/$labels (seed $seed) changed the ledger"
  done
  # The same sheet in the chart's order, numbered or not, quiet or noisy.
  for case in "rows id 0.3" "rows none 0.3" "rows id 1.0" "columns id+name 1.0"; do
    read -r order labels noise <<<"$case"
    file=$work/files/good-$order-$labels-$noise-$seed.ti3
    python3 "$print" "$work"/chart/*-reference.json "$work"/chart/*-develop.xmp "$file" "$seed" --full-ink 86.5 \
      --noise "$noise" --order "$order" --labels "$labels"
    "$tool" measure "$number" "$file" --out "$work/out" --ledger "$ledger" > "$work/out.txt" 2>&1 ||
      fail "the honest $case sheet (seed $seed) was refused: $(cat "$work/out.txt")"
  done
done
echo "short range sheets joined or refused as they should be"
