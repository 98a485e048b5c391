#!/usr/bin/env bash
# The closed loop for a positive process, in a temporary HOME: a simulated
# inkjet print with strong dot gain (simulated_inkjet.py) stands in for the
# printer and the instrument. condition, chart, print, measure, then a wedge
# through the new curve until verify passes. Every command must keep standard
# error empty, and the preset of a positive process file must match the chart
# printed from the curve version it records.
set -euo pipefail
build=$1
source=$2
tool=$build/main/sorvane-lr
print=$source/tests/scripts/simulated_inkjet.py
source "$source/tests/scripts/sandbox.bash"
ledger=$work/ledger.sqlite
fail() { echo "positive closed loop: $*"; exit 1; }
report_value() { sed -n "s/^$1=//p"; }
# Runs the tool; its standard error must stay empty.
quiet() {  # output-file words...
  local out=$1; shift
  "$tool" "$@" > "$out" 2> "$out.err" || fail "sorvane-lr $1 failed: $(cat "$out.err")"
  [ ! -s "$out.err" ] || fail "sorvane-lr $1 wrote on standard error: $(cat "$out.err")"
}

quiet "$work/condition.txt" condition --name "Pigment on baryta" --process "inkjet pigment" --printer "P900" \
  --paper "Baryta" --driver-preset "Matte" --ledger "$ledger"
code=$(sed -n 's/^condition \([0-9A-Z]\{8\}\)$/\1/p' "$work/condition.txt")
[ -n "$code" ] || fail "condition printed no code"

converged=
for iteration in 1 2 3; do
  dir=$work/round$iteration
  quiet "$dir.chart.txt" chart "$code" --out "$dir" --ledger "$ledger"
  export_number=$(sed -n 's/^  chart export   //p' "$dir.chart.txt")
  python3 "$print" "$(ls "$dir"/Chart-*-reference.json)" "$(ls "$dir"/Chart-*-develop.xmp)" "$dir/measured.ti3" "$iteration"
  quiet "$dir.measure.txt" measure "$export_number" "$dir/measured.ti3" --plugin --ledger "$ledger"
  [ "$(report_value status < "$dir.measure.txt")" = ok ] || fail "measure did not answer ok: $(cat "$dir.measure.txt")"
  quiet "$dir.wedge.txt" chart "$code" --verify --out "$dir/verify" --ledger "$ledger"
  wedge=$(sed -n 's/^  chart export   //p' "$dir.wedge.txt")
  python3 "$print" "$(ls "$dir"/verify/Verify-*-reference.json)" "$(ls "$dir"/verify/Verify-*-develop.xmp)" \
    "$dir/wedge.ti3" "$((iteration + 100))"
  quiet "$dir.verify.txt" verify "$wedge" "$dir/wedge.ti3" --plugin --ledger "$ledger"
  outcome=$(report_value outcome < "$dir.verify.txt")
  echo "round $iteration: export $export_number, curve v$(report_value curveVersion < "$dir.measure.txt"), verify $outcome, tone error $(report_value toneErrorLightness < "$dir.verify.txt") L*"
  if [ "$outcome" = pass ]; then converged=$iteration; break; fi
done
[ -n "$converged" ] || fail "no pass within three rounds"
[ "$(sqlite3 "$ledger" "SELECT COUNT(*) FROM lightroom_curve_states WHERE orientation = 'positive'")" = $((converged + 1)) ] ||
  fail "every curve state of the loop is recorded as positive"

# A positive process file: its preset and a chart printed from the curve
# version it records carry one tone curve.
# Its correction is the one this printer needs, on the ink scale.
python3 - "$work/process.sdn" <<'PY'
import json, sys
correction = [100 * (1 - (1 - i / 255) ** (1 / 2.2)) for i in range(256)]
json.dump({"version": 2, "processName": "Pigment inkjet", "correctionCurveType": "positive",
           "originalMeasurements": [], "avgWindowSize": 3, "desampleFactor": 1, "useManualCurve": False,
           "usePerceptualRendering": False, "useSCTV": False, "correctionCurveArray": correction},
          open(sys.argv[1], "w"))
PY
mkdir -p "$work/sdn"
quiet "$work/preset.txt" preset "$work/process.sdn" --out "$work/sdn" --name "Process" --condition "$code" --ledger "$ledger"
quiet "$work/sdn-chart.txt" chart "$code" --out "$work/sdn-chart" --ledger "$ledger"
curve_of() { tr -d '\n ' < "$1" | sed -n 's/.*<crs:ToneCurvePV2012>\(.*\)<\/crs:ToneCurvePV2012>.*/\1/p'; }
from_preset=$(curve_of "$work/sdn/Process.xmp")
[ -n "$from_preset" ] || fail "the process preset has no tone curve"
[ "$from_preset" = "$(curve_of "$(ls "$work"/sdn-chart/Chart-*-develop.xmp)")" ] ||
  fail "the chart from the recorded version prints another curve than the process preset"
echo "positive closed loop passed in $converged round(s)"
