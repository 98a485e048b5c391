#!/usr/bin/env bash
# Hand-overs at their limits:
# - a launch that was answered and then stopped before it confirmed (here a
#   stand-in client that reads the answer and goes quiet) holds back a later
#   launch no longer than the running velinor's bound, and its own files
#   never open, also when it confirms after the bound;
# - a launch given more paths than one message holds (5,000 long paths) hands
#   them all over and ends with status 0;
# - with a runtime folder the user cannot write, velinor runs alone and says
#   why in its log.
# What the running velinor opens is read from its log.
set -u
build=$1
source "$(dirname "$0")/sandbox.bash"
export QT_QPA_PLATFORM=offscreen
velinor=$build/VelinorApp/velinor
fixture=$2/tests/fixtures/image/orientation6.tif
first=
quiet=
alone=
trap 'kill -9 $first $quiet $alone 2>/dev/null; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
fail() { echo "$1"; exit 1; }
command -v python3 >/dev/null || { echo "python3 is missing"; exit 77; }
runtime=$work/run
mkdir -p -m 0700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
socket=$runtime/velinor/instance
for name in later stalled; do cp "$fixture" "$work/$name.tif"; done

"$velinor" >"$work/first.out" 2>&1 &
first=$!
for _ in $(seq 1 300); do [ -S "$socket" ] && break; sleep 0.1; done
[ -S "$socket" ] || fail "the first launch made no socket: $(cat "$work/first.out")"

# The stand-in: one hand-over of stalled.tif, the answer read, then nothing
# until the running velinor gives it up (closes it) and the script says go;
# then the confirmation, which must find the hand-over given up.
mkfifo "$work/go"
python3 - "$socket" "$work/stalled.tif" "$work/go" >"$work/quiet.out" 2>&1 <<'EOF' &
import socket, struct, sys
path = sys.argv[2].encode()
body = struct.pack(">I", len(path)) + path
s = socket.socket(socket.AF_UNIX)
s.connect(sys.argv[1])
s.sendall(struct.pack(">I", len(body)) + body)
print("answer", s.recv(1).decode(), flush=True)
s.settimeout(20)
try:
    print("while quiet:", s.recv(1) or b"closed", flush=True)
except socket.timeout:
    print("while quiet: still open after 20 s", flush=True)
with open(sys.argv[3]) as go:
    go.read()
try:
    s.sendall(b"2")
    print("after confirming:", s.recv(1) or b"closed", flush=True)
except OSError as error:
    print("confirming failed:", error, flush=True)
EOF
quiet=$!
for _ in $(seq 1 100); do grep -q "answer 1" "$work/quiet.out" && break; sleep 0.1; done
grep -q "answer 1" "$work/quiet.out" || fail "the stand-in was not answered: $(cat "$work/quiet.out")"
start=$(date +%s%N)
timeout 20 "$velinor" "$work/later.tif" >"$work/later.out" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "a launch behind a stalled hand-over ended with $status: $(cat "$work/later.out")"
for _ in $(seq 1 100); do [ "$(opened "$work/later.tif")" -ge 1 ] && break; sleep 0.1; done
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
[ "$(opened "$work/later.tif")" -eq 1 ] || fail "the later launch's file was not opened behind a stalled hand-over"
kill -0 "$quiet" 2>/dev/null || fail "the stand-in ended early, so it held nothing back: $(cat "$work/quiet.out")"
[ "$elapsed_ms" -le 5000 ] || fail "a stalled hand-over held a later one back for ${elapsed_ms} ms"
held_ms=$elapsed_ms
echo go >"$work/go"
wait "$quiet"
grep -q "while quiet: b'closed'" "$work/quiet.out" || fail "the stalled hand-over was not given up: $(cat "$work/quiet.out")"
# Closed at the running end, so a confirmation from now on cannot reach it.
grep -Eq "confirming failed|after confirming: b'closed'" "$work/quiet.out" ||
  fail "a confirmation after the bound was answered: $(cat "$work/quiet.out")"
[ "$(opened "$work/stalled.tif")" -eq 0 ] || fail "a hand-over confirmed after it was given up was opened: $(cat "$work/quiet.out")"

# 5,000 paths of about 240 bytes each: more than one message holds.
long=$work/$(printf 'd%.0s' $(seq 1 200))
files=()
for i in $(seq 1 5000); do files+=("$(printf '%s/picture-%04d.none' "$long" "$i")"); done
timeout 30 "$velinor" "${files[@]}" >"$work/many.out" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "a launch with 5,000 files ended with $status: $(cat "$work/many.out")"
total=0
for _ in $(seq 1 100); do
  total=$(breadcrumbs | grep -o 'Opening [0-9]* file(s) given at launch or handed over: [^,]*picture-' | grep -o '^Opening [0-9]*' |
    awk '{ n += $2 } END { print n + 0 }')
  [ "$total" -ge 5000 ] && break
  sleep 0.1
done
[ "$total" -eq 5000 ] || fail "of 5,000 files handed over, the running velinor was given $total"
kill -TERM "$first"
wait "$first" || fail "the running velinor did not quit cleanly"

# A runtime folder this user cannot write: as root, the launch runs as nobody.
rm -rf "$HOME"
mkdir -p "$HOME" "$work/locked"
as=()
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || { echo "setpriv is missing"; exit 77; }
  chown -R 65534:65534 "$HOME"
  chmod 0755 "$work"
  as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
chmod 0500 "$work/locked"
XDG_RUNTIME_DIR=$work/locked "${as[@]}" "$velinor" >"$work/alone.out" 2>&1 &
alone=$!
await_log "$alone" "Later launches cannot hand their files over: cannot make $work/locked/velinor: Permission denied"
case $? in
  1) fail "velinor under a locked runtime folder ended: $(cat "$work/alone.out")" ;;
  2) fail "velinor under a locked runtime folder did not say why later launches cannot reach it: $(breadcrumbs | tail -c 2000)" ;;
esac
kill -TERM "$alone"
wait "$alone" || fail "velinor under a locked runtime folder did not quit cleanly"
echo "a stalled hand-over is given up (the later file opened after ${held_ms} ms); 5,000 files hand over; a locked runtime folder is told"
