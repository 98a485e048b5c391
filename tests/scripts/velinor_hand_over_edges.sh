#!/usr/bin/env bash
# Hand-overs to a running velinor that cannot answer at once, in a runtime
# folder whose socket path is longer than a socket address can hold:
# - a later launch reaches the running one all the same;
# - while the running one is stopped, a launch that gives up after its wait
#   (status 1) and one ended by SIGTERM while it waits (within a second,
#   status 0) leave nothing that opens once the running one goes on;
# - two launches with the same file while it is stopped open that file once.
# What the running velinor opens from hand-overs is read from its log.
set -u
build=$1
source "$(dirname "$0")/sandbox.bash"
export QT_QPA_PLATFORM=offscreen
velinor=$build/VelinorApp/velinor
fixture=$2/tests/fixtures/image/orientation6.tif
first=
trap 'kill -CONT $first 2>/dev/null; kill -9 $first $(jobs -p) 2>/dev/null; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
fail() { echo "$1"; exit 1; }

runtime=$work/run/$(printf 'r%.0s' $(seq 1 110))
mkdir -p -m 0700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
for name in now late gaveup same; do cp "$fixture" "$work/$name.tif"; done
handed() { opened "$work/$1.tif"; }
# Until NAME.tif was opened COUNT times, for up to 5 s.
await() { for _ in $(seq 1 50); do [ "$(handed "$1")" -ge "$2" ] && return; sleep 0.1; done; }

"$velinor" >"$work/first.out" 2>&1 &
first=$!
for _ in $(seq 1 300); do [ -S "$runtime/velinor/instance" ] && break; sleep 0.1; done
[ -S "$runtime/velinor/instance" ] || fail "the first launch made no socket under a long runtime folder: $(cat "$work/first.out")"

timeout 20 "$velinor" "$work/now.tif" >"$work/now.out" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "a later launch under a long runtime folder ended with $status: $(cat "$work/now.out")"
await now 1
[ "$(handed now)" -eq 1 ] || fail "the handed-over file was opened $(handed now) times, not once"
kill -0 "$first" 2>/dev/null || fail "the running velinor ended after a hand-over: $(cat "$work/first.out")"

kill -STOP "$first"
"$velinor" "$work/late.tif" >"$work/late.out" 2>&1 &
late=$!
"$velinor" "$work/gaveup.tif" >"$work/gaveup.out" 2>&1 &
gaveup=$!
sleep 1.5
kill -0 "$gaveup" 2>/dev/null || fail "a launch did not wait for the stopped velinor: $(cat "$work/gaveup.out")"
kill -TERM "$gaveup"
start=$(date +%s%N)
for _ in $(seq 1 30); do kill -0 "$gaveup" 2>/dev/null || break; sleep 0.05; done
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
kill -0 "$gaveup" 2>/dev/null && fail "a waiting launch still runs ${elapsed_ms} ms after SIGTERM"
[ "$elapsed_ms" -le 1000 ] || fail "a waiting launch took ${elapsed_ms} ms to end after SIGTERM"
wait "$gaveup"
status=$?
[ "$status" -eq 0 ] || fail "a waiting launch ended with $status after SIGTERM: $(cat "$work/gaveup.out")"
wait "$late"
status=$?
[ "$status" -eq 1 ] || fail "a launch the stopped velinor never answered ended with $status: $(cat "$work/late.out")"
grep -q "did not answer" "$work/late.out" || fail "the launch that gave up did not say so: $(cat "$work/late.out")"

kill -CONT "$first"
# Still answering: a file handed over now arrives, after anything left queued.
timeout 20 "$velinor" "$work/now.tif" >"$work/now.out" 2>&1 || fail "a hand-over after resuming failed: $(cat "$work/now.out")"
await now 2
sleep 0.5
[ "$(handed late)" -eq 0 ] || fail "the file of the launch that gave up was opened $(handed late) times after all"
[ "$(handed gaveup)" -eq 0 ] || fail "the file of the launch ended by SIGTERM was opened $(handed gaveup) times after all"

kill -STOP "$first"
"$velinor" "$work/same.tif" >"$work/same1.out" 2>&1 &
one=$!
"$velinor" "$work/same.tif" >"$work/same2.out" 2>&1 &
two=$!
sleep 1
kill -CONT "$first"
wait "$one" || fail "the first of two hand-overs of one file failed: $(cat "$work/same1.out")"
wait "$two" || fail "the second of two hand-overs of one file failed: $(cat "$work/same2.out")"
await same 1
sleep 0.5
[ "$(handed same)" -eq 1 ] || fail "one file handed over twice in one burst was opened $(handed same) times"

kill -0 "$first" 2>/dev/null || fail "the running velinor ended: $(cat "$work/first.out")"
kill -TERM "$first"
wait "$first" || fail "the running velinor did not quit cleanly"
echo "hand-overs under a long runtime folder; given-up launches leave nothing; one burst opens a file once"
