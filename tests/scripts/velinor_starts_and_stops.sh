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
sleep 2
if ! kill -0 "$pid" 2>/dev/null; then
  echo "velinor exited before it was told to"
  exit 1
fi
kill -TERM "$pid"
wait "$pid"
status=$?
if [ "$status" -ne 0 ]; then
  echo "velinor exited with status $status after SIGTERM"
  exit 1
fi
echo "velinor started and quit cleanly"
