#!/usr/bin/env bash
# The tool answers help with its usage and status 0, no or an unknown command
# word with the same usage and status 2, and a failing command with "error: ".
set -u
tool=$1/main/sorvane-lr
out=$("$tool" help); status=$?
[ "$status" -eq 0 ] || { echo "help exited $status"; exit 1; }
case "$out" in "sorvane-lr — Lightroom closed-loop linearization helper"*) ;; *) echo "help printed: $out"; exit 1;; esac
for words in "" "Measure" "bogus --plugin"; do
  # shellcheck disable=SC2086
  again=$("$tool" $words); status=$?
  [ "$status" -eq 2 ] || { echo "'$words' exited $status"; exit 1; }
  [ "$again" = "$out" ] || { echo "'$words' printed other text"; exit 1; }
done
err=$("$tool" chart CODE --out 2>&1 >/dev/null); status=$?
[ "$status" -eq 1 ] || { echo "chart CODE --out exited $status"; exit 1; }
case "$err" in "error: "*) ;; *) echo "chart CODE --out said: $err"; exit 1;; esac
echo "sorvane-lr usage ok"
