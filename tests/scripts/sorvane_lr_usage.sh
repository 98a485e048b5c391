#!/usr/bin/env bash
# The tool answers help with its usage and status 0, and no command with status 2.
set -u
tool=$1/main/sorvane-lr
out=$("$tool" help); status=$?
[ "$status" -eq 0 ] || { echo "help exited $status"; exit 1; }
case "$out" in usage:*) ;; *) echo "help printed: $out"; exit 1;; esac
"$tool" >/dev/null; status=$?
[ "$status" -eq 2 ] || { echo "no command exited $status"; exit 1; }
echo "sorvane-lr usage ok"
