#!/usr/bin/env bash
# velinor opened on a measurement file reads it and keeps standard output
# quiet: the measured Lab list goes to the application's log
# (breadcrumbs.log), and nothing at all reaches the terminal's output.
set -u
build=$1
source_dir=$2
source "$(dirname "$0")/sandbox.bash"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/run
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
fail() { echo "$1"; kill -9 "$pid" 2>/dev/null; exit 1; }
# The first two patches of the wedge as the reader lists them.
lab='| INFO | app | [L*: 94.75 a*: +0.31 b*: -1.76, L*: 92.29 a*: -0.14 b*: -1.44, '
breadcrumbs() { find "$HOME" -name breadcrumbs.log -print -quit 2>/dev/null; }
logged() { local file; file=$(breadcrumbs); [ -n "$file" ] && grep -qsF -- "$lab" "$file"; }

cp "$source_dir/tests/fixtures/linearization/one-ink-wedge21.ti3" "$work/Wedge.ti3"
"$build/VelinorApp/velinor" "$work/Wedge.ti3" >"$work/stdout" 2>"$work/stderr" &
pid=$!
for _ in $(seq 1 600); do
  logged && break
  kill -0 "$pid" 2>/dev/null || fail "velinor ended before it read the file: $(cat "$work/stderr")"
  sleep 0.1
done
logged || fail "the Lab list is not in the log after 60 s: $(tail -c 2000 "$(breadcrumbs)" 2>/dev/null)"
sleep 1
kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "velinor exited with status $status after SIGTERM"
[ ! -s "$work/stdout" ] || fail "standard output is not quiet: $(head -c 2000 "$work/stdout")"
echo "velinor read a measurement with standard output quiet"
