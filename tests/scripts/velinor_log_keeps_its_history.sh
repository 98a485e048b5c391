#!/usr/bin/env bash
# The breadcrumbs a problem report sends keep the run's history: velinor
# opens a 1,000-patch measurement at launch and nine more times after, and
# the two breadcrumb files still hold the run's first lines and the lines of
# an earlier run, the measured Lab lists not among them; standard output
# stays empty.
set -u
build=$1
source "$(dirname "$0")/sandbox.bash"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/run
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
velinor=$build/VelinorApp/velinor
pid=
trap 'kill -9 $pid 2>/dev/null; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
fail() { echo "$1"; exit 1; }
# One ink, 1,000 patches from paper white to black, named P1…P1000.
wedge() {
  printf 'CTI3\n\nDESCRIPTOR "wedge"\nBEGIN_DATA_FORMAT\nSAMPLE_LOC CMYK_K LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n\n'
  printf 'NUMBER_OF_SETS 1000\nBEGIN_DATA\n'
  awk 'BEGIN { for (i = 0; i < 1000; i++)
    printf "\"P%d\" %.4f %.4f %.4f %.4f\n", i + 1, i / 9.99, 95 - i * 0.09, 0.1 + (i % 7) * 0.01, -1.5 + (i % 5) * 0.01 }'
  printf 'END_DATA\n'
}
# Each copy its own file: the same one again within a moment opens once.
for i in $(seq 1 10); do wedge >"$work/wedge-$i.ti3"; done

# An earlier run whose lines the report should still have.
cp "$2/tests/fixtures/linearization/one-ink-wedge21.ti3" "$work/earlier.ti3"
"$velinor" "$work/earlier.ti3" >>"$work/stdout" 2>>"$work/stderr" &
pid=$!
await_log "$pid" "processMeasurementDataFile: begin file=earlier.ti3" || fail "the earlier run did not read its file"
kill -TERM "$pid"
wait "$pid" || fail "the earlier run did not quit cleanly: $(cat "$work/stderr")"
earlier=$(breadcrumbs | head -n 1 | cut -d'|' -f2-)
[ -n "$earlier" ] || fail "the earlier run logged nothing"

"$velinor" "$work/wedge-1.ti3" >>"$work/stdout" 2>>"$work/stderr" &
pid=$!
await_log "$pid" "processMeasurementDataFile: begin file=wedge-1.ti3"
case $? in
  1) fail "velinor ended before it read the measurement: $(cat "$work/stderr")" ;;
  2) fail "velinor did not read the measurement in 60 s: $(breadcrumbs | tail -c 2000)" ;;
esac
first=$(breadcrumbs | grep -F "wedge-1.ti3" | head -n 1 | cut -d'|' -f2-)
for i in $(seq 2 10); do
  timeout 20 "$velinor" "$work/wedge-$i.ti3" >>"$work/stdout" 2>>"$work/stderr" || fail "open $i was not handed over"
  await_log "$pid" "processMeasurementDataFile: begin file=wedge-$i.ti3" || fail "open $i was not read"
done
sleep 1
kill -TERM "$pid"
wait "$pid" || fail "velinor did not quit cleanly: $(cat "$work/stderr")"
breadcrumbs | grep -qF -- "$earlier" || fail "the breadcrumbs lost the earlier run's first line ($earlier)"
breadcrumbs | grep -qF -- "$first" || fail "the breadcrumbs lost the line that opened the first measurement ($first)"
breadcrumbs | grep -qF '[L*: ' && fail "the measured Lab lists are in the breadcrumbs: $(breadcrumbs | wc -c) bytes"
[ ! -s "$work/stdout" ] || fail "standard output is not quiet: $(head -c 2000 "$work/stdout")"
echo "ten 1,000-patch opens leave the breadcrumbs their history; standard output quiet"
