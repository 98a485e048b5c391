#!/usr/bin/env bash
# The closed loop as the plug-in runs it, in a temporary HOME: record a
# condition, print charts through a known non-linear "printer" (an ICC profile
# with a gamma 1.8 response, read back by Argyll's fakeread with noise), measure,
# chart again, and verify until the wedge passes. Then the ledger and the
# presets are checked with outside tools.
set -euo pipefail
build=$1
source=$2
tool=$build/main/sorvane-lr
profile=$source/tests/fixtures/tool/dot-gain-gamma18.icc
source "$source/tests/scripts/sandbox.bash"
ledger=$work/ledger.sqlite
fail() { echo "closed loop: $*"; exit 1; }

# Chart sidecar and develop preset -> Argyll .ti1 of what reaches the paper.
# The condition is a negative process: the preset's output is the negative's
# density, so the print's grey is its complement, made through the profile.
print_chart() {  # sidecar preset ti1-base
  python3 - "$1" "$2" "$3" <<'PY'
import json, re, sys
sidecar, preset, base = sys.argv[1:4]
patches = sorted(json.load(open(sidecar))["patches"], key=lambda p: p["id"])
text = open(preset, encoding="utf-8").read()
block = re.search(r"<crs:ToneCurvePV2012>(.*?)</crs:ToneCurvePV2012>", text, re.S).group(1)
points = [tuple(int(v) for v in li.split(",")) for li in re.findall(r"<rdf:li>([^<]*)</rdf:li>", block)]
def curve(x):
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        if x0 <= x <= x1:
            return y0 + (y1 - y0) * (x - x0) / (x1 - x0)
    return points[-1][1]
with open(base + ".ti1", "w") as out:
    out.write("CTI1\n\nDESCRIPTOR \"closed loop chart\"\nORIGINATOR \"closed_loop.sh\"\nCOLOR_REP \"RGB\"\n\n")
    out.write("NUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B\nEND_DATA_FORMAT\n\n")
    out.write("NUMBER_OF_SETS %d\nBEGIN_DATA\n" % len(patches))
    for i, p in enumerate(patches):
        v = 100.0 * (1.0 - curve(p["dv8"]) / 255.0)
        out.write("%d %.4f %.4f %.4f\n" % (i + 1, v, v, v))
    out.write("END_DATA\n")
PY
  fakeread -l -R 0.2 -S 7 "$profile" "$3" >/dev/null
  [ -s "$3.ti3" ] || fail "fakeread wrote no $3.ti3"
}

report_value() { sed -n "s/^$1=//p"; }

"$tool" condition --name "Platinum on cotton" --process "platinum" --printer "P900" --film "Pictorico" \
  --driver-preset "Matte" --negative --ledger "$ledger" > "$work/condition.txt"
code=$(sed -n 's/^condition \([0-9A-Z]\{8\}\)$/\1/p' "$work/condition.txt")
[ -n "$code" ] || fail "condition printed no code"

converged=
for iteration in 1 2 3 4 5; do
  dir=$work/round$iteration
  "$tool" chart "$code" --out "$dir" --ledger "$ledger" > "$dir.chart.txt"
  export_number=$(sed -n 's/^  chart export   //p' "$dir.chart.txt")
  sidecar=$(ls "$dir"/Chart-*-reference.json)
  preset=$(ls "$dir"/Chart-*-develop.xmp)
  print_chart "$sidecar" "$preset" "$dir/measured"
  "$tool" measure "$export_number" "$dir/measured.ti3" --plugin --ledger "$ledger" > "$dir.measure.txt"
  [ "$(report_value status < "$dir.measure.txt")" = ok ] || fail "measure did not answer ok: $(cat "$dir.measure.txt")"
  [ -f "$(report_value presetPath < "$dir.measure.txt")" ] || fail "measure named a preset it did not write"
  "$tool" history "$code" --ledger "$ledger" > "$dir.history.txt"
  grep -q "solved from measured.ti3" "$dir.history.txt" || fail "history lacks the solved state"
  # A wedge printed through the newest curve decides.
  "$tool" chart "$code" --verify --out "$dir/verify" --ledger "$ledger" > "$dir.wedge.txt"
  wedge=$(sed -n 's/^  chart export   //p' "$dir.wedge.txt")
  print_chart "$(ls "$dir"/verify/Verify-*-reference.json)" "$(ls "$dir"/verify/Verify-*-develop.xmp)" "$dir/wedge"
  "$tool" verify "$wedge" "$dir/wedge.ti3" --plugin --ledger "$ledger" > "$dir.verify.txt"
  outcome=$(report_value outcome < "$dir.verify.txt")
  echo "round $iteration: export $export_number, curve v$(report_value curveVersion < "$dir.measure.txt"), verify $outcome"
  if [ "$outcome" = pass ]; then converged=$iteration; break; fi
done
[ -n "$converged" ] || fail "no pass within five rounds"

# The ledger, checked from outside.
[ "$(sqlite3 "$ledger" 'PRAGMA integrity_check')" = ok ] || fail "integrity_check"
[ -z "$(sqlite3 "$ledger" 'PRAGMA foreign_key_check')" ] || fail "foreign_key_check"
[ "$(sqlite3 "$ledger" 'PRAGMA user_version')" = 4 ] || fail "user_version"
[ "$(sqlite3 "$ledger" 'SELECT COUNT(*) FROM lightroom_conditions')" = 1 ] || fail "conditions"
exports=$(sqlite3 "$ledger" 'SELECT COUNT(*) FROM lightroom_chart_exports')
[ "$exports" = $((2 * converged)) ] || fail "chart exports $exports for $converged rounds"
solved=$(sqlite3 "$ledger" 'SELECT COUNT(*) FROM lightroom_measurements WHERE solved_state_id IS NOT NULL')
states=$(sqlite3 "$ledger" 'SELECT COUNT(*) FROM lightroom_curve_states')
[ "$states" -ge $((solved + 1)) ] || fail "curve states $states for $solved solved measurements"
verifications=$(sqlite3 "$ledger" "SELECT COUNT(*) FROM lightroom_measurements WHERE note LIKE 'verification — %' AND solved_state_id IS NULL")
[ "$verifications" = "$converged" ] || fail "verification rows $verifications"

# Every preset parses as XML and reads as Camera Raw settings.
presets=0
while IFS= read -r -d '' xmp; do
  xmllint --noout "$xmp" || fail "xmllint refused $xmp"
  exiftool -s3 -XMP-crs:ProcessVersion "$xmp" | grep -qx "11.0" || fail "exiftool found no process version in $xmp"
  presets=$((presets + 1))
done < <(find "$work" -name '*.xmp' -print0)
[ "$presets" -ge $((3 * converged)) ] || fail "only $presets presets written"

# A process file written by the shared code (with control characters in its
# name) goes through preset, import and proof.
CLOSED_LOOP_PROCESS_FILE="$work/process.sdn" "$build/tests/tool_tests" \
  --gtest_filter='ProcessFileCommands.WritesTheClosedLoopProcessFile' >/dev/null
[ -s "$work/process.sdn" ] || fail "no process file was written"
mkdir -p "$work/sdn"
"$tool" preset "$work/process.sdn" --out "$work/sdn" --condition "$code" --ledger "$ledger" > "$work/preset.txt"
"$tool" import "$work/process.sdn" --out "$work/sdn" --plugin > "$work/import.txt"
[ "$(report_value status < "$work/import.txt")" = ok ] || fail "import: $(cat "$work/import.txt")"
"$tool" proof "$work/process.sdn" --out "$work/sdn" --plugin > "$work/proof.txt"
[ "$(report_value status < "$work/proof.txt")" = ok ] || fail "proof: $(cat "$work/proof.txt")"
while IFS= read -r -d '' xmp; do
  case "$(basename "$xmp")" in *[[:cntrl:]]*) fail "a control character reached a file name: $xmp";; esac
  xmllint --noout "$xmp" || fail "xmllint refused $xmp"
  exiftool -s3 -XMP-crs:HasSettings "$xmp" | grep -qx True || fail "exiftool read no settings from $xmp"
done < <(find "$work/sdn" -name '*.xmp' -print0)
[ "$(ls "$work"/sdn/*.xmp | wc -l)" = 4 ] || fail "expected four presets from preset, import and proof"
[ "$(sqlite3 "$ledger" "SELECT orientation FROM lightroom_curve_states WHERE origin = 'imported'")" = negative ] ||
  fail "the imported curve is not recorded as negative"
echo "closed loop passed in $converged round(s)"
