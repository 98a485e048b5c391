#!/usr/bin/env bash
# The closed loop under the noise of real alternative-process sheets: 1.2 L*
# a patch, read per patch or averaged to one value a step, twelve rounds,
# positive and negative, through the inkjet print and a cyanotype-like print
# whose short range saturates early (loop_printer.py), each on eight seeds.
# No stored curve and no preset's drawing may run backwards in any round of
# any run; the median over the seeds, round by round, stays within 2.5 L* of
# the aim from round 3 on and does not drift: rounds 9-12 at worst 0.3 L*
# above rounds 3-6. Run with a tool path as $3 to watch another build.
set -euo pipefail
build=$1
source=$2
tool=${3:-$build/main/sorvane-lr}
source "$source/tests/scripts/sandbox.bash"
source "$source/tests/scripts/closed_loop_rounds.bash"
rounds=12
noise=1.2
seeds=(11 23 37 41 59 67 73 89)
# The tool mostly waits on its ledger's disk; runs side by side keep the test short.
parallel=${LOOP_PARALLEL:-8}

for model in inkjet cyanotype; do
  for process in positive negative; do
    for layout in patches averaged; do
      for seed in "${seeds[@]}"; do
        while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
        name=$model-$process-$layout-$seed
        loop_rounds "$work/$name.sqlite" "$work/$name" "$rounds" "$process" "$noise" "$layout" "$model" "$seed" \
          > "$work/$name.rounds" 2>&1 &
      done
    done
  done
done
wait

python3 - "$work" "$rounds" "${seeds[@]}" <<'PY'
import statistics
import sys

work, rounds, seeds = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
faults = []
print("worst distance from the aim (L*) per round, median and worst of %d seeds" % len(seeds))
for model in ("inkjet", "cyanotype"):
    for process in ("positive", "negative"):
        for layout in ("patches", "averaged"):
            reading = "one reading a patch" if layout == "patches" else "one averaged value a step"
            case = "%s %s, %s" % (model, process, reading)
            runs = []
            for seed in seeds:
                lines = open("%s/%s-%s-%s-%s.rounds" % (work, model, process, layout, seed)).read().split("\n")
                lines = [line for line in lines if line]
                try:
                    distances = [float(line.split()[0]) for line in lines]
                except ValueError:
                    distances = []
                if len(distances) != rounds:
                    faults.append("%s, seed %s: the loop did not run: %s" % (case, seed, " / ".join(lines)))
                    continue
                for number, line in enumerate(lines, start=1):
                    if len(line.split()) > 1:
                        faults.append("%s, seed %s: the curve of round %d ran backwards (%s)"
                                      % (case, seed, number, line))
                runs.append(distances)
            if not runs:
                continue
            median = [statistics.median(run[k] for run in runs) for k in range(rounds)]
            worst = [max(run[k] for run in runs) for k in range(rounds)]
            print("%-46s median %s" % (case, " ".join("%.2f" % d for d in median)))
            print("%-46s worst  %s" % ("", " ".join("%.2f" % d for d in worst)))
            if len(runs) < len(seeds):
                continue
            if max(median[2:]) > 2.5:
                faults.append("%s: the median run is %.2f L* off aim in rounds 3-12" % (case, max(median[2:])))
            if max(median[8:12]) > max(median[2:6]) + 0.3:
                faults.append("%s: drifts, the median run %.2f L* off in rounds 9-12 against %.2f L* in rounds 3-6"
                              % (case, max(median[8:12]), max(median[2:6])))
for fault in faults:
    print("closed loop under heavy noise: " + fault)
sys.exit(1 if faults else 0)
PY
echo "the closed loop settled under heavy noise"
