#!/usr/bin/env bash
# SIGTERM ends velinor promptly and cleanly (status 0) while a modal alert is
# open: here the launch's alert about settings that could not be read. The
# process must not spin while it ends.
set -u
build=$1
source "$(dirname "$0")/sandbox.bash"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/run
mkdir -p -m 0700 "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/Velinor"
fail() { echo "$1"; kill -9 "$pid" 2>/dev/null; exit 1; }
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null; }

printf '{"SheetLayoutMirrorNegatives": tru' >"$XDG_CONFIG_HOME/Velinor/defaults.json"
"$build/VelinorApp/velinor" >"$work/out" 2>&1 &
pid=$!
# The alert opens right after the notice reaches the log.
await_log "$pid" "could not be read"
case $? in
  1) fail "velinor ended before its alert: $(cat "$work/out")" ;;
  2) fail "no settings notice in 60 s" ;;
esac
sleep 1
kill -0 "$pid" 2>/dev/null || fail "velinor ended while its alert was open"

# Whether the signal is caught, blocked or pending, for the report of a failure.
dispositions=$(grep -E '^(SigPnd|ShdPnd|SigBlk|SigIgn|SigCgt)' "/proc/$pid/status" 2>/dev/null | tr '\n' ' ')
hz=$(getconf CLK_TCK)
before=$(ticks "$pid")
start=$(date +%s%N)
kill -TERM "$pid"
last=$before
for _ in $(seq 1 50); do
  kill -0 "$pid" 2>/dev/null || break
  now=$(ticks "$pid") && [ -n "$now" ] && last=$now
  sleep 0.1
done
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
cpu_ms=$(((last - before) * 1000 / hz))
if kill -0 "$pid" 2>/dev/null; then
  fail "velinor still runs ${elapsed_ms} ms after SIGTERM with its alert open, using ${cpu_ms} ms of CPU"
fi
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "velinor ended with status $status after SIGTERM (before it: $dispositions): $(cat "$work/out"; find "$HOME" -name breadcrumbs.log -exec cat {} +)"
[ "$cpu_ms" -le 1500 ] || fail "velinor used ${cpu_ms} ms of CPU in the ${elapsed_ms} ms it took to end"
echo "SIGTERM with an alert open: ended in ${elapsed_ms} ms, status 0, ${cpu_ms} ms of CPU"
