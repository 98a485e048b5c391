#!/usr/bin/env bash
# velinor opened on a measurement file reads it and keeps standard output
# quiet: the measured Lab list goes to the system log, and nothing at all
# reaches the terminal's output.
set -u
build=$1
source_dir=$2
source "$(dirname "$0")/sandbox.bash"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/run
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
fail() { echo "$1"; kill -9 "$pid" 2>/dev/null; exit 1; }

cp "$source_dir/tests/fixtures/linearization/one-ink-wedge21.ti3" "$work/Wedge.ti3"
"$build/VelinorApp/velinor" "$work/Wedge.ti3" >"$work/stdout" 2>"$work/stderr" &
pid=$!
await_log "$pid" "processMeasurementDataFile: begin file=Wedge.ti3"
case $? in
  1) fail "velinor ended before it read the file: $(cat "$work/stderr")" ;;
  2) fail "the file was not read after 60 s: $(find "$HOME" -name breadcrumbs.log -exec tail -c 2000 {} + 2>/dev/null)" ;;
esac
sleep 1
kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "velinor exited with status $status after SIGTERM"
[ ! -s "$work/stdout" ] || fail "standard output is not quiet: $(head -c 2000 "$work/stdout")"
echo "velinor read a measurement with standard output quiet"
