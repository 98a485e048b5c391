#!/usr/bin/env bash
# One printed sheet written the ways instruments write it: in the chart's
# order or column by column, numbered or not, as Argyll or CGATS. A file
# that numbers its patches gives the same curve in any order; readings that
# do not fit the chart (beside the wrong numbers, or unnumbered and out of
# order) are refused, and so is a sheet already measured for another
# condition. A refused file records nothing and writes no preset.
set -euo pipefail
build=$1
source=$2
tool=$build/main/sorvane-lr
print=$source/tests/scripts/simulated_sheet.py
source "$source/tests/scripts/sandbox.bash"
ledger=$work/ledger.sqlite
fail() { echo "measurement files: $*"; exit 1; }
rows() { sqlite3 "$ledger" "SELECT (SELECT COUNT(*) FROM lightroom_measurements) || '/' || (SELECT COUNT(*) FROM lightroom_curve_states)"; }
condition() {  # name process
  "$tool" condition --name "$1" --process "$2" --printer P900 --ledger "$ledger" | sed -n 's/^condition \([0-9A-Z]\{8\}\)$/\1/p'
}
chart() {  # code folder [--verify]: the export number
  "$tool" chart "$1" --out "$2" --cell-pixels 8 ${3:-} --ledger "$ledger" | sed -n 's/^  chart export   //p'
}
sheet() {  # folder out seed options...
  local folder=$1 out=$2 seed=$3
  shift 3
  python3 "$print" "$folder"/*-reference.json "$folder"/*-develop.xmp "$out" "$seed" --noise 0.5 "$@"
}

code=$(condition "Pigment" "inkjet pigment")
first=$(chart "$code" "$work/chart")
mkdir -p "$work/files"
# The same readings (seed 7) in every layout that says which patch is which.
same_curve=(
  "rows.ti3 --order rows --labels id"
  "columns.ti3 --order columns --labels id+name"
  "columns.cgats --order columns --labels id+name"
  "reversed.cgats --order reversed --labels id"
  "columns-from-0.cgats --order columns --labels id --first-number 0"
  "unnumbered-rows.ti3 --order rows --labels none"
)
for case in "${same_curve[@]}"; do
  read -r file options <<<"$case"
  # shellcheck disable=SC2086
  sheet "$work/chart" "$work/files/$file" 7 $options
  "$tool" measure "$first" "$work/files/$file" --out "$work/files" --plugin --ledger "$ledger" > "$work/$file.txt" 2>&1 ||
    fail "$file was refused: $(cat "$work/$file.txt")"
done
distinct=$(sqlite3 "$ledger" "SELECT COUNT(DISTINCT samples_json) FROM lightroom_curve_states WHERE origin = 'refined'")
solved=$(sqlite3 "$ledger" "SELECT COUNT(*) FROM lightroom_curve_states WHERE origin = 'refined'")
[ "$solved" = ${#same_curve[@]} ] && [ "$distinct" = 1 ] ||
  fail "${#same_curve[@]} layouts of one sheet gave $solved curves, $distinct different: $(sqlite3 "$ledger" \
    "SELECT version, substr(samples_json, 1, 80) FROM lightroom_curve_states")"

# One stray patch (a dark step read as paper) is warned about, not refused.
dark=$(python3 -c 'import json,sys; print(next(p["id"] for p in json.load(open(sys.argv[1]))["patches"] if p["percent"] >= 90))' \
  "$work"/chart/*-reference.json)
sheet "$work/chart" "$work/files/stray.ti3" 8 --stray "$dark:96"
"$tool" measure "$first" "$work/files/stray.ti3" --out "$work/files" --ledger "$ledger" > "$work/stray.txt" 2>&1 ||
  fail "a sheet with one stray patch was refused: $(cat "$work/stray.txt")"
grep -q "That worst case is more than a twentieth of the whole tonal range" "$work/stray.txt" ||
  fail "the stray patch went unmentioned: $(cat "$work/stray.txt")"

# Readings that do not fit the chart: refused, naming the worst step.
wedge=$(chart "$code" "$work/wedge" --verify)
refused=(
  "measure $first shuffled.ti3 chart --order shuffled-ids --labels id+name|numbers its patches"
  "measure $first shuffled.cgats chart --order shuffled-ids --labels id|numbers its patches"
  "measure $first unnumbered-columns.ti3 chart --order columns --labels none|does not number its patches"
  "measure $first unnumbered-reversed.cgats chart --order reversed --labels none|does not number its patches"
  "verify $wedge unnumbered-wedge.ti3 wedge --order columns --labels none|does not number its patches"
)
for case in "${refused[@]}"; do
  read -r command number file folder options <<<"${case%|*}"
  # shellcheck disable=SC2086
  sheet "$work/$folder" "$work/files/$file" 9 $options
  before=$(rows)
  presets_before=$(find "$work" -name '*.xmp' | wc -l)
  if "$tool" "$command" "$number" "$work/files/$file" --out "$work/files" --ledger "$ledger" > "$work/$file.out" 2> "$work/$file.err"; then
    fail "$command accepted $file: $(cat "$work/$file.out")"
  fi
  grep -q "^error: the readings do not fit this chart: copies of one tonal value disagree by [0-9.]* L\* on a typical step" "$work/$file.err" &&
    grep -q "The worst is step [0-9]* ([0-9]* % ink), whose copies read from L\* [0-9.]* to [0-9.]*\. " "$work/$file.err" &&
    grep -q "${case#*|}" "$work/$file.err" && grep -q "Nothing was recorded." "$work/$file.err" ||
    fail "$command $file was not told why: $(cat "$work/$file.err")"
  [ "$(rows)" = "$before" ] || fail "$command $file recorded something: $before became $(rows)"
  [ "$(find "$work" -name '*.xmp' | wc -l)" = "$presets_before" ] || fail "$command $file wrote a preset"
done

# A sheet already measured for another condition's export is that condition's.
other=$(condition "Salt" "salt")
foreign=$(chart "$other" "$work/other")
before=$(rows)
for command in measure:correct verify:score; do
  does=${command#*:} command=${command%%:*}
  if "$tool" "$command" "$foreign" "$work/files/rows.ti3" --ledger "$ledger" > "$work/foreign.out" 2> "$work/foreign.err"; then
    fail "$command took another condition's sheet: $(cat "$work/foreign.out")"
  fi
  grep -qx "error: this file is already on record as the measurement of chart export $first, printed for condition $code — Pigment; chart export $foreign was printed for condition $other — Salt. Read here, it would $does the wrong process, so nothing was recorded. Measure the sheet printed for chart export $foreign, or, if the sheet in hand is $code's, run the command with chart export $first instead." "$work/foreign.err" ||
    fail "$command did not name the sheet's condition: $(cat "$work/foreign.err")"
done
[ "$(rows)" = "$before" ] || fail "another condition's sheet recorded something"
# Its own condition still takes it again.
"$tool" measure "$first" "$work/files/rows.ti3" --out "$work/files" --ledger "$ledger" > /dev/null ||
  fail "the sheet's own export refused it"
echo "measurement files joined or refused as they should be"
