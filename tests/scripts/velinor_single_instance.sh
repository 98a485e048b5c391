#!/usr/bin/env bash
# One velinor per user: a second launch hands its file to the running one and
# ends with status 0; with the first gone, a launch runs on its own again,
# also over the socket file the first left behind.
set -u
build=$1
export QT_QPA_PLATFORM=offscreen
home=$(mktemp -d)
trap 'kill -9 $first $again 2>/dev/null; rm -rf "$home"' EXIT
fail() { echo "$1"; exit 1; }
mkdir -p -m 0700 "$home/run"
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home/run
velinor=$build/VelinorApp/velinor
socket=$home/run/velinor/instance

"$velinor" >"$home/first.out" 2>&1 &
first=$!
for _ in $(seq 1 300); do [ -S "$socket" ] && break; sleep 0.1; done
[ -S "$socket" ] || fail "the first launch made no socket"
[ "$(stat -c %a "$home/run/velinor")" = 700 ] || fail "the socket folder is not private"

printf 'CGATS.17\n' >"$home/c.ti3"
timeout 20 "$velinor" "$home/c.ti3" >"$home/second.out" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "the second launch ended with $status: $(cat "$home/second.out")"
kill -0 "$first" 2>/dev/null || fail "the first launch ended"

# A stale socket: the first is killed without cleaning up.
kill -9 "$first"
wait "$first" 2>/dev/null
"$velinor" >"$home/again.out" 2>&1 &
again=$!
# Up again once the stale socket is replaced by a live one.
for _ in $(seq 1 300); do
  kill -0 "$again" 2>/dev/null || break
  python3 -c 'import socket,sys; socket.socket(socket.AF_UNIX).connect(sys.argv[1])' "$socket" 2>/dev/null && break
  sleep 0.1
done
kill -0 "$again" 2>/dev/null || fail "a launch over a stale socket ended: $(cat "$home/again.out")"
kill -TERM "$again"
wait "$again" || fail "velinor did not quit cleanly"
echo "second launches hand over; stale sockets are replaced"
