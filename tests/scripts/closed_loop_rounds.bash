# Sourced by the closed-loop script tests (after sandbox.bash), with `tool`
# and `source` set. One loop as a user who keeps printing charts runs it:
# chart, print (loop_printer.py: Lightroom's drawing of the preset's points and
# a printer unlike the tool's own model), measure.
#
# loop_rounds LEDGER DIR ROUNDS PROCESS NOISE LAYOUT [MODEL [SEED]]: after each
# round one line: the print's worst distance from the aim (the chart printed
# through the curve that round solved), then "backwards" when the preset's
# drawing runs backwards and "falls" when the stored curve it came from falls.
loop_rounds() {
  local ledger=$1 dir=$2 rounds=$3 process=$4 noise=$5 layout=$6 model=${7:-inkjet} seed=${8:-0}
  local negative= code round number distance
  [ "$process" = negative ] && negative=--negative
  # The printer's name keeps each loop a condition of its own.
  code=$("$tool" condition --name "Loop" --process "inkjet pigment" --printer "$process $noise $layout $model $seed" \
    $negative --ledger "$ledger" | sed -n 's/^condition \([0-9A-Z]\{8\}\)$/\1/p')
  [ -n "$code" ] || { echo "condition printed no code"; return 1; }
  for round in $(seq 1 $((rounds + 1))); do
    number=$("$tool" chart "$code" --out "$dir/$round" --cell-pixels 8 --ledger "$ledger" |
      sed -n 's/^  chart export   //p')
    [ -n "$number" ] || { echo "round $round: chart gave no export"; return 1; }
    distance=$(python3 "$source/tests/scripts/loop_printer.py" "$dir/$round"/*-reference.json \
      "$dir/$round"/*-develop.xmp "$dir/$round/sheet.ti3" "$round" "$process" "$noise" "$layout" "$model" "$seed")
    if [ "$round" != 1 ]; then
      python3 - "$ledger" "$code" <<'PY' && distance="$distance falls"
import json, sqlite3, sys
row = sqlite3.connect(sys.argv[1]).execute(
    "SELECT samples_json FROM lightroom_curve_states WHERE condition_code = ? ORDER BY version DESC LIMIT 1",
    (sys.argv[2],)).fetchone()
samples = json.loads(row[0])
sys.exit(0 if any(b < a for a, b in zip(samples, samples[1:])) else 1)
PY
      echo "$distance"
    fi
    [ "$round" -le "$rounds" ] || break
    "$tool" measure "$number" "$dir/$round/sheet.ti3" --out "$dir/$round" --ledger "$ledger" \
      > "$dir/$round.measure.txt" 2>&1 || { echo "round $round: measure failed: $(cat "$dir/$round.measure.txt")"; return 1; }
  done
}
