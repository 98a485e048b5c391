#!/usr/bin/env bash
# The closed loop run on and on (closed_loop_rounds.bash), twelve rounds, for a
# positive process and a digital negative. No curve may run backwards, and the
# print must settle on the aim and stay there, whether the readings are exact
# or one a step with noise. Run with a tool path as $3 to watch another build.
set -euo pipefail
build=$1
source=$2
tool=${3:-$build/main/sorvane-lr}
source "$source/tests/scripts/sandbox.bash"
ledger=$work/ledger.sqlite
fail() { echo "closed loop settles: $*"; exit 1; }
rounds=12

source "$source/tests/scripts/closed_loop_rounds.bash"

# loop PROCESS NOISE LAYOUT: the distances of loop_rounds, one a round.
loop() {
  loop_rounds "$ledger" "$work/$1-$2-$3" "$rounds" "$@" | while read -r distance flags; do
    case "$distance" in
      *[!0-9.]*) echo "$distance ${flags:-}" ;;  # the loop could not go on: check says so
      *) [ -z "${flags:-}" ] || fail "$1, $2 L*, $3: the curve ran backwards ($distance $flags)"
         echo "$distance" ;;
    esac
  done
}

# check NAME LIMIT DRIFT DISTANCES...: from round 3 on within LIMIT L*; with
# DRIFT, rounds 9-12 at worst DRIFT L* above the worst of rounds 3-6.
check() {
  local name=$1 limit=$2 drift=$3
  shift 3
  echo "$name: $*"
  python3 - "$limit" "$drift" "$@" <<'PY' || fail "$name did not settle: $*"
import sys
limit, drift = float(sys.argv[1]), sys.argv[2]
try:
    d = [float(v) for v in sys.argv[3:]]
except ValueError:  # a round that did not run, or ran backwards: said above
    sys.exit(1)
ok = len(d) == 12 and max(d[2:]) <= limit
if drift != "-":
    ok = ok and max(d[8:12]) <= max(d[2:6]) + float(drift)
sys.exit(0 if ok else 1)
PY
}

for process in positive negative; do
  mapfile -t exact < <(loop "$process" 0 patches)
  check "$process, exact readings" 0.6 - "${exact[@]}"
  mapfile -t noisy < <(loop "$process" 0.3 steps)
  check "$process, 0.3 L* noise, one reading a step" 1.6 0.3 "${noisy[@]}"
done
echo "the closed loop settled"
