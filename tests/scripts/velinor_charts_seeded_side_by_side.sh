#!/usr/bin/env bash
# Without a runtime folder every velinor runs on its own. Four started at the
# same moment on a fresh home each seed the test-chart library: none reports
# a failed seed, none moves a shipped chart into the Trash, and the library
# holds each shipped chart whole. ROUNDS sets the rounds (default 3).
set -u
build=$1
source "$(dirname "$0")/sandbox.bash"
export QT_QPA_PLATFORM=offscreen
unset XDG_RUNTIME_DIR
velinor=$build/VelinorApp/velinor
charts=$build/share/velinor/TestCharts
started=()
trap 'for p in "${started[@]}"; do kill -9 "$p" 2>/dev/null; done; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
fail() { echo "$1"; exit 1; }
launch() { exec "$velinor"; }
[ -d "$charts" ] || fail "no shipped charts in $charts"

for round in $(seq 1 "${ROUNDS:-3}"); do
  dir=$work/round-$round
  export HOME=$dir/home XDG_DATA_HOME=$dir/home/.local/share XDG_CONFIG_HOME=$dir/home/.config
  mkdir -p "$HOME"
  start_together "$dir" 4 launch
  # Seeded once every launch has settled into its main window.
  for _ in $(seq 1 600); do
    [ "$(grep -rls '"VLNTestChartSeedBundleVersion"' "$XDG_CONFIG_HOME" 2>/dev/null | wc -l)" -ge 1 ] && break
    sleep 0.1
  done
  sleep 2
  for p in "${started[@]}"; do
    kill -0 "$p" 2>/dev/null || fail "round $round: a velinor ended: $(cat "$dir"/out-*)"
    kill -TERM "$p"
  done
  for p in "${started[@]}"; do wait "$p" || fail "round $round: a velinor did not quit cleanly"; done
  failed=$(cat "$dir"/out-* $(find "$HOME" -name 'breadcrumbs*.log') 2>/dev/null | grep 'seed failed' | head -3)
  [ -z "$failed" ] || fail "round $round: $failed"
  trashed=$(find "$XDG_DATA_HOME/Trash" -type f 2>/dev/null | head -3)
  [ -z "$trashed" ] || fail "round $round: a shipped chart went to the Trash: $trashed"
  library=$(find "$HOME" -type d -name TestCharts | head -1)
  for chart in "$charts"/*; do
    cmp -s "$chart" "$library/$(basename "$chart")" || fail "round $round: $(basename "$chart") is not seeded whole"
  done
done
echo "velinor started side by side seed the test charts without failing or trashing them"
