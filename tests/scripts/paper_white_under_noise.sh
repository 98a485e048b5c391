#!/usr/bin/env bash
# Paper stays paper: simulated prints of a positive and of a negative process
# whose first steps barely darken the paper, read with 0.3 to 1.5 L* of noise,
# 20 seeds each, measured for two rounds. Every stored curve must leave bare
# paper without ink, and every preset must print paper white as white.
set -euo pipefail
build=$1
source=$2
tool=$build/main/sorvane-lr
print=$source/tests/scripts/simulated_sheet.py
source "$source/tests/scripts/sandbox.bash"

# One process and seed in a ledger of its own; prints one line per round:
# process noise seed version first-stored-point paper-end-of-preset first-sample.
loop() {  # process seed noise
  local process=$1 seed=$2 noise=$3 dir=$work/$1-$2 negative=
  [ "$process" = negative ] && negative=--negative
  mkdir -p "$dir"
  "$tool" condition --name "Sheet $process" --printer P900 $negative --ledger "$dir/l.sqlite" > "$dir/condition.txt"
  local code
  code=$(sed -n 's/^condition \([0-9A-Z]\{8\}\)$/\1/p' "$dir/condition.txt")
  for round in 1 2; do
    "$tool" chart "$code" --out "$dir/r$round" --cell-pixels 8 --ledger "$dir/l.sqlite" > "$dir/chart$round.txt"
    local number
    number=$(sed -n 's/^  chart export   //p' "$dir/chart$round.txt")
    python3 "$print" "$dir"/r$round/Chart-*-reference.json "$dir"/r$round/Chart-*-develop.xmp "$dir/r$round.ti3" \
      "$((seed * 10 + round))" --process "$process" --noise "$noise"
    "$tool" measure "$number" "$dir/r$round.ti3" --plugin --ledger "$dir/l.sqlite" > "$dir/measure$round.txt" ||
      { echo "$process $noise $seed round $round: measure failed"; return; }
    local preset
    preset=$(sed -n 's/^presetPath=//p' "$dir/measure$round.txt")
    python3 - "$dir/l.sqlite" "$preset" "$process $noise $seed" <<'PY'
import json, re, sqlite3, sys
ledger, preset, name = sys.argv[1:4]
version, samples, points = sqlite3.connect(ledger).execute(
    "SELECT version, samples_json, points_json FROM lightroom_curve_states ORDER BY version DESC LIMIT 1").fetchone()
block = re.search(r"<crs:ToneCurvePV2012>(.*?)</crs:ToneCurvePV2012>", open(preset, encoding="utf-8").read(), re.S)
written = [tuple(int(v) for v in li.split(",")) for li in re.findall(r"<rdf:li>([^<]*)</rdf:li>", block.group(1))]
paper_end = [p for p in written if p[0] == 255]
print(name, "v%d" % version, json.loads(points)[0], paper_end[0] if paper_end else None, json.loads(samples)[0])
PY
  done
}

noises=(0.3 0.6 0.9 1.2 1.5)
jobs=0
for process in positive negative; do
  for seed in $(seq 1 20); do
    loop "$process" "$seed" "${noises[$((seed % 5))]}" > "$work/result-$process-$seed.txt" 2>&1 &
    jobs=$((jobs + 1))
    if [ "$jobs" -ge 4 ]; then wait -n; jobs=$((jobs - 1)); fi
  done
done
wait

# positive prints paper at input 255 as 255, negative as 0 (a dense film edge).
cat "$work"/result-*.txt | python3 -c '
import sys
lines = [l.split() for l in sys.stdin if l.strip()]
moved, rounds = {}, {}
for words in lines:
    key = (words[0], words[1])
    rounds[key] = rounds.get(key, 0) + 1
    white = "(255, 255)" if words[0] == "positive" else "(255, 0)"
    kept = len(words) == 9 and " ".join(words[4:6]) == "[0, 0]" and " ".join(words[6:8]) == white and float(words[8]) == 0
    if not kept:
        moved.setdefault(key, []).append(" ".join(words))
for key in sorted(rounds):
    print("%s noise %s: %d rounds, paper moved in %d" % (key[0], key[1], rounds[key], len(moved.get(key, []))))
bad = [l for ls in moved.values() for l in ls]
if len(lines) != 80 or bad:
    print("paper white under noise: %d of %d rounds put ink on paper or failed:" % (len(bad), len(lines)))
    print("\n".join(bad))
    sys.exit(1)
'
echo "paper white under noise: kept in every round"
