#!/usr/bin/env bash
# The checkout before and after the tests: `snapshot SOURCE FILE` records what
# git reports as changed or untracked; `compare SOURCE FILE` fails when the
# tests added to it, naming the paths. Outside a git checkout it says so and
# passes.
set -euo pipefail
mode=$1 source=$2 file=$3
if ! git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "not a git checkout: $source"
  exit 0
fi
state() { git -C "$source" status --porcelain=v1 --untracked-files=all | LC_ALL=C sort; }
case "$mode" in
  snapshot) state > "$file" ;;
  compare)
    [ -f "$file" ] || { echo "no snapshot at $file"; exit 1; }
    added=$(LC_ALL=C comm -13 "$file" <(state))
    if [ -n "$added" ]; then
      echo "the tests left these in the checkout:"
      echo "$added"
      exit 1
    fi
    echo "checkout unchanged" ;;
  *) echo "usage: checkout_state.sh snapshot|compare SOURCE FILE"; exit 2 ;;
esac
