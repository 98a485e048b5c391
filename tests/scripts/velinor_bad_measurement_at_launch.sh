#!/usr/bin/env bash
# velinor launched on a measurement whose values do not all read, on a
# display with a window manager: a value that is not a number refuses the
# file with an alert naming its rows, and rows it may skip are loaded without
# and told. The alert's title is its window's title on the X server; its rows
# are in the application's log (breadcrumbs.log).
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
sed 's/^NUMBER_OF_SETS 42/NUMBER_OF_SETS 40/' "$wedge" >"$work/forty.ti3"
printf 'CTI3\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R LAB_L LAB_A LAB_B\nNUMBER_OF_SETS 3\nBEGIN_DATA\n1 0 95 0 0\n2 50 zz 0 0\n3 100 5 0 0\nEND_DATA\n' >"$work/zz.ti3"
printf 'CTI3\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R LAB_L LAB_A LAB_B\nNUMBER_OF_SETS 2\nBEGIN_DATA\n1 0 ? ? ?\n2 100 - - -\nEND_DATA\n' >"$work/nothing.ti3"

# file|alert title|log text
cases=(
  'zz.ti3|Failed to Load Measurement Data|zz.ti3 was not loaded: line 7 (patch 2): L* "zz" is not a finite number'
  'n-a.ti3|Failed to Load Measurement Data|n-a.ti3 was not loaded: line 27 (patch 11): L* "n/a" is not a finite number'
  'nothing.ti3|Failed to Load Measurement Data|nothing.ti3 was not loaded: line 6 (patch 1): L* "?" is not a finite number; line 7 (patch 2): L* "-" is not a finite number'
  'five.ti3|Some Measurement Rows Were Not Read|five.ti3 was loaded without some of its lines: line 27 (patch 11): 5 columns, but its reading needs 7'
  'forty.ti3|Some Measurement Rows Were Not Read|forty.ti3 was loaded without some of its lines: NUMBER_OF_SETS gives 40 readings, but 2 more lines follow them before END_DATA; they were not read'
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
