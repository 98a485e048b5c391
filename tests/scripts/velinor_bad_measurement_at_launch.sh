#!/usr/bin/env bash
# velinor launched on a measurement whose values do not all read, on a
# display with a window manager: a value that is not a number, a row that was
# its step's only reading, a block cut short, a GRAY value without its
# reading, a NUMBER_OF_SETS that disagrees with the rows, rows separated by
# spaces or XYZ readings only refuse the file with an alert naming its rows
# or the reader's reason, and rows it may skip are loaded without and told.
# The alert's title is its window's title on the X server; its rows are in
# the application's log (breadcrumbs.log).
set -u
build=$1
source_dir=$2
for tool in Xvfb openbox xwininfo; do
  command -v "$tool" >/dev/null || { echo "$tool is needed"; exit 77; }
done
source "$(dirname "$0")/sandbox.bash"
export XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=xcb
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
pid=
fail() { echo "$1"; [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; kill "$wm" "$server" 2>/dev/null; exit 1; }

# A display of our own: the server writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
server=$!
for _ in $(seq 1 200); do grep -q . "$work/display" 2>/dev/null && break; sleep 0.1; done
grep -q . "$work/display" || { kill "$server"; echo "Xvfb did not start"; exit 77; }
export DISPLAY=:$(head -n 1 "$work/display")
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" "$server" 2>/dev/null; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT

wedge=$source_dir/tests/fixtures/measurement/wedge21x2.ti3
sed 's/ 53\.5052 / n\/a /' "$wedge" >"$work/n-a.ti3"
sed 's/^11 50 50 50 53\.5052 .*/11 50 50 50 53.5052/' "$wedge" >"$work/five.ti3"
printf 'CTI3\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R LAB_L LAB_A LAB_B\nNUMBER_OF_SETS 3\nBEGIN_DATA\n1 0 95 0 0\n2 50 zz 0 0\n3 100 5 0 0\nEND_DATA\n' >"$work/zz.ti3"
printf 'CTI3\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R LAB_L LAB_A LAB_B\nNUMBER_OF_SETS 2\nBEGIN_DATA\n1 0 ? ? ?\n2 100 - - -\nEND_DATA\n' >"$work/nothing.ti3"
# The first pass alone, its row 10 cut to its device values: that row was
# its step's only reading.
sed -e 's/^NUMBER_OF_SETS 42/NUMBER_OF_SETS 21/' -e '/^\(2[2-9]\|3[0-9]\|4[0-2]\) /d' -e 's/^10 55 55 55 .*/10 55 55 55/' \
  "$wedge" >"$work/cut-row.ti3"
sed 's/ 53\.5052 -0\.104651 / 53.5052 nan /' "$wedge" >"$work/ab.ti3"
# Cut inside row 14, with no END_DATA.
sed -n '1,/^14 35 35/p' "$wedge" | sed '$s/^\(14 35 35\).*/\1/' | head -c -1 >"$work/short.ti3"
# CGATS SETS ROWS [FIELDS]: a 21-step wedge with GRAY values, ROWS rows of
# passes; FIELDS "plain" leaves the GRAY values out, "spaced" separates the
# rows' values by spaces.
cgats_wedge() {
  local gray='GRAY\t' row='%d\t%d\t%.2f\t0\t0\n'
  case ${3:-} in
    plain) gray= row='%d\t%.0s%.2f\t0\t0\n' ;;
    spaced) row='%d %d %.2f 0 0\n' ;;
  esac
  printf "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_ID\t${gray}LAB_L\tLAB_A\tLAB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS\t%s\nBEGIN_DATA\n" "$1"
  LC_ALL=C awk -v n="$2" -v row="$row" 'BEGIN { for (i = 0; i < n; i++) printf row, i + 1, (i % 21) * 5, 95 - (i % 21) * 4.5 - int(i / 21) * 0.2 }'
}
{ cgats_wedge 40 42 plain; echo END_DATA; } >"$work/forty.txt"
{ cgats_wedge 21 14; printf '15\t70\t3'; } >"$work/cut.txt"
# GRAY 45 left out, the count made to match.
{ cgats_wedge 20 21 | sed '/^10\t45\t/d'; echo END_DATA; } >"$work/gray-45.txt"
{ cgats_wedge 25 21 plain; echo END_DATA; } >"$work/larger.txt"
{ cgats_wedge 21 21 spaced; echo END_DATA; } >"$work/spaces.txt"
sed 's/LAB_L LAB_A LAB_B/XYZ_X XYZ_Y XYZ_Z/' "$wedge" >"$work/xyz.ti3"

# file|alert title|log text
cases=(
  'zz.ti3|Failed to Load Measurement Data|zz.ti3 was not loaded: line 7 (patch 2): L* "zz" is not a finite number'
  'n-a.ti3|Failed to Load Measurement Data|n-a.ti3 was not loaded: line 27 (patch 11): L* "n/a" is not a finite number'
  'nothing.ti3|Failed to Load Measurement Data|nothing.ti3 was not loaded: line 6 (patch 1): L* "?" is not a finite number; line 7 (patch 2): L* "-" is not a finite number'
  'five.ti3|Some Measurement Rows Were Not Read|five.ti3 was loaded without some of its lines: line 27 (patch 11): 5 columns, but its reading needs 7'
  'cut-row.ti3|Failed to Load Measurement Data|cut-row.ti3 was not loaded: line 26 (patch 10): 4 columns, but its reading needs 7'
  'ab.ti3|Failed to Load Measurement Data|ab.ti3 was not loaded: line 27 (patch 11): a* "nan" is not a finite number'
  'short.ti3|Failed to Load Measurement Data|short.ti3 is cut short: NUMBER_OF_SETS gives 42 readings, but it ends 14 lines after BEGIN_DATA, with no END_DATA, 13 of them readings'
  "forty.txt|Failed to Load Measurement Data|forty.txt gives NUMBER_OF_SETS 40, but its data block holds 42 rows before END_DATA: the header's count is smaller than the rows"
  'gray-45.txt|Failed to Load Measurement Data|gray-45.txt has no reading at GRAY 45, though its other readings step by 5 from GRAY 0 to 100'
  'larger.txt|Failed to Load Measurement Data|larger.txt is short: NUMBER_OF_SETS gives 25 readings, but its data block holds only 21 lines before END_DATA, 21 of them readings'
  'spaces.txt|Failed to Load Measurement Data|spaces.txt has its data rows separated by spaces, not tabs'
  'xyz.ti3|Failed to Load Measurement Data|xyz.ti3 holds XYZ readings, not L*a*b*: its fields are SAMPLE_ID RGB_R RGB_G RGB_B XYZ_X XYZ_Y XYZ_Z, with no LAB_L'
  'cut.txt|Failed to Load Measurement Data|cut.txt was not loaded: line 21 (patch 15): 3 columns, but its reading needs 5; The file is cut short: NUMBER_OF_SETS gives 21 readings, but it ends 15 lines after BEGIN_DATA, with no END_DATA, 14 of them readings; patches 16 to 21 are missing'
)
for case in "${cases[@]}"; do
  IFS='|' read -r file title text <<<"$case"
  "$build/VelinorApp/velinor" "$work/$file" >"$work/$file.out" 2>&1 &
  pid=$!
  await_log "$pid" "$text"
  case $? in
    1) fail "velinor ended before it read $file: $(cat "$work/$file.out")" ;;
    2) fail "$file: no \"$text\" in the log after 60 s: $(find "$HOME" -name breadcrumbs.log -exec tail -c 1500 {} + 2>/dev/null)" ;;
  esac
  shown=
  for _ in $(seq 1 200); do
    xwininfo -root -tree 2>/dev/null | grep -qF "\"$title\"" && { shown=1; break; }
    sleep 0.1
  done
  [ -n "$shown" ] || fail "$file: no \"$title\" window: $(xwininfo -root -tree 2>/dev/null | grep -F '"' | head -20)"
  kill -TERM "$pid"
  wait "$pid"
  pid=
done
echo "velinor refused or told each measurement that does not read whole"
