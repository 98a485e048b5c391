#!/usr/bin/env bash
# velinor stays up headless until SIGTERM, then quits cleanly with status 0.
set -u
build=$1
export QT_QPA_PLATFORM=offscreen
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p -m 0700 "$home/run"
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home/run \
  "$build/VelinorApp/velinor" &
pid=$!
# Up once it listens for later launches; a loaded machine may take a while.
for _ in $(seq 1 300); do [ -S "$home/run/velinor/instance" ] && break; kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if ! kill -0 "$pid" 2>/dev/null; then
  echo "velinor exited before it was told to"
  exit 1
fi
[ -S "$home/run/velinor/instance" ] || { echo "velinor did not come up in 30 s"; kill -9 "$pid"; exit 1; }
kill -TERM "$pid"
wait "$pid"
status=$?
if [ "$status" -ne 0 ]; then
  echo "velinor exited with status $status after SIGTERM"
  exit 1
fi
echo "velinor started and quit cleanly"
