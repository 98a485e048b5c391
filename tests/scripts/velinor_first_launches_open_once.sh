#!/usr/bin/env bash
# Launches of one user's velinor at the same moment, with no copy running,
# each given files, some of them the same: the one that keeps running opens
# every file once, its own with the others', and the rest end with status 0.
# What it opens is read from its log.
set -u
build=$1
source "$(dirname "$0")/sandbox.bash"
export QT_QPA_PLATFORM=offscreen
velinor=$build/VelinorApp/velinor
fixture=$2/tests/fixtures/image/orientation6.tif
started=()
trap 'for p in "${started[@]}"; do kill -9 "$p" 2>/dev/null; done; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
fail() { echo "$1"; exit 1; }
for name in same own-1 own-2 own-3 own-4 own-5 own-6 own-7 own-8 own-9 own-10; do cp "$fixture" "$work/$name.tif"; done
# Launch i is given the shared file and a file of its own.
launch() { exec "$velinor" "$work/same.tif" "$work/own-$1.tif"; }
# How many of the files given the running velinor opened, or did not open
# as given twice, as its log tells.
accounted() {
  breadcrumbs | sed -n -e 's/.*Opening \([0-9]*\) file(s) given at launch or handed over: .*/\1/p' \
    -e 's/.*Not opening twice what launches started together were given: \([0-9]*\) file(s).*/\1/p' |
    awk '{ n += $1 } END { print n + 0 }'
}
for count in 2 2 2 10 10; do
  rm -rf "$HOME"
  mkdir -p "$HOME"
  launch_round "$count" launch || exit 1
  # Settled once each of the 2 x count files given is opened or told as
  # given twice; a second opening counts as opened.
  for _ in $(seq 1 300); do [ "$(accounted)" -ge $((2 * count)) ] && break; sleep 0.1; done
  [ "$(accounted)" -eq $((2 * count)) ] ||
    fail "of $((2 * count)) files given to $count launches, $(accounted) were opened or told as given twice"
  for i in $(seq 1 "$count"); do
    [ "$(opened "$work/own-$i.tif")" -eq 1 ] || fail "of $count launches, launch $i's own file was opened $(opened "$work/own-$i.tif") times"
  done
  [ "$(opened "$work/same.tif")" -eq 1 ] || fail "the file all $count launches were given was opened $(opened "$work/same.tif") times"
  kill -TERM "$runner"
  wait "$runner" || fail "the running velinor did not quit cleanly"
done
echo "launches at the same moment open each of their files once"
