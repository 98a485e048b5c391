#!/usr/bin/env bash
# The closed loop run on and on, as a user who keeps printing charts would:
# chart, print (loop_printer.py: Lightroom's drawing of the preset's points and
# a printer unlike the tool's own model), measure, twelve rounds, for a
# positive process and a digital negative. The print must settle on the aim
# and stay there, whether the readings are exact or averaged per step with
# noise. Run with a tool path as $3 to watch another build.
set -euo pipefail
build=$1
source=$2
tool=${3:-$build/main/sorvane-lr}
print=$source/tests/scripts/loop_printer.py
source "$source/tests/scripts/sandbox.bash"
ledger=$work/ledger.sqlite
fail() { echo "closed loop settles: $*"; exit 1; }
rounds=12

# loop PROCESS NOISE LAYOUT: prints the print's worst distance from the aim
# after each round (the chart printed through the curve that round solved).
loop() {
  local process=$1 noise=$2 layout=$3 negative= code round dir number
  [ "$process" = negative ] && negative=--negative
  # The printer's name keeps each loop a condition of its own.
  code=$("$tool" condition --name "Loop" --process "inkjet pigment" --printer "$process $noise $layout" $negative \
    --ledger "$ledger" | sed -n 's/^condition \([0-9A-Z]\{8\}\)$/\1/p')
  [ -n "$code" ] || fail "condition printed no code"
  for round in $(seq 1 $((rounds + 1))); do
    dir=$work/$process-$noise-$layout/$round
    number=$("$tool" chart "$code" --out "$dir" --cell-pixels 8 --ledger "$ledger" | sed -n 's/^  chart export   //p')
    [ -n "$number" ] || fail "$process round $round: chart gave no export"
    distance=$(python3 "$print" "$dir"/*-reference.json "$dir"/*-develop.xmp "$dir/sheet.ti3" "$round" \
      "$process" "$noise" "$layout")
    [ "$round" = 1 ] || echo "$distance"
    [ "$round" -le "$rounds" ] || break
    "$tool" measure "$number" "$dir/sheet.ti3" --out "$dir" --ledger "$ledger" > "$dir.measure.txt" 2>&1 ||
      fail "$process round $round: measure failed: $(cat "$dir.measure.txt")"
  done
}

# check NAME LIMIT DRIFT DISTANCES...: from round 3 on within LIMIT L*; with
# DRIFT, rounds 9-12 at worst DRIFT L* above the worst of rounds 3-6.
check() {
  local name=$1 limit=$2 drift=$3
  shift 3
  echo "$name: $*"
  python3 - "$limit" "$drift" "$@" <<'PY' || fail "$name did not settle: $*"
import sys
limit, drift = float(sys.argv[1]), sys.argv[2]
d = [float(v) for v in sys.argv[3:]]
ok = len(d) == 12 and max(d[2:]) <= limit
if drift != "-":
    ok = ok and max(d[8:12]) <= max(d[2:6]) + float(drift)
sys.exit(0 if ok else 1)
PY
}

for process in positive negative; do
  mapfile -t exact < <(loop "$process" 0 patches)
  check "$process, exact readings" 1.0 - "${exact[@]}"
  mapfile -t noisy < <(loop "$process" 0.3 steps)
  check "$process, 0.3 L* noise, one reading a step" 2.0 0.3 "${noisy[@]}"
done
echo "the closed loop settled"
