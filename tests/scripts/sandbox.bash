# Sourced by the script tests: a temporary folder `work` with HOME and the XDG
# folders inside it, removed at exit unless KEEP_WORK is set (then it is named).
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME"
[ -z "${KEEP_WORK:-}" ] || echo "work: $work"

# start_together DIR COUNT FUNCTION: starts COUNT background children that
# each run `FUNCTION i` (i = 1…COUNT, its output in DIR/out-i) at the same
# moment, and leaves their process ids in `started`. The barrier: each child
# opens the FIFO DIR/go (held open here for reading and writing, so the open
# never waits), says it is ready and reads to its end, which comes when this
# shell closes its end once every child is ready.
start_together() {
  local dir=$1 count=$2 body=$3 i
  mkfifo "$dir/go"
  exec 3<>"$dir/go"
  started=()
  for i in $(seq 1 "$count"); do
    (
      exec 3>&-
      exec 4<"$dir/go"
      : >"$dir/ready-$i"
      cat <&4 >/dev/null
      exec 4<&-
      "$body" "$i" >"$dir/out-$i" 2>&1
    ) &
    started+=($!)
  done
  while [ "$(find "$dir" -name 'ready-*' | wc -l)" -lt "$count" ]; do sleep 0.01; done
  exec 3>&-
}

# launch_round COUNT FUNCTION: starts COUNT launches together in a fresh
# runtime folder (start_together with FUNCTION) and waits up to 60 s until
# all but one have ended; each that ended must have ended with status 0.
# Leaves the one still running in `runner`; on a fault it says what and
# returns 1.
launch_round() {
  local count=$1 body=$2 round running i p _
  round=$work/round-$RANDOM$RANDOM
  mkdir -p -m 0700 "$round/run"
  export XDG_RUNTIME_DIR=$round/run
  start_together "$round" "$count" "$body"
  for _ in $(seq 1 600); do
    running=0
    for p in "${started[@]}"; do kill -0 "$p" 2>/dev/null && running=$((running + 1)); done
    [ "$running" -le 1 ] && break
    sleep 0.1
  done
  [ "$running" -eq 1 ] || { echo "$running of $count velinor launched together are running"; return 1; }
  for i in $(seq 1 "$count"); do
    p=${started[$((i - 1))]}
    if kill -0 "$p" 2>/dev/null; then
      runner=$p
      continue
    fi
    wait "$p" || { echo "a later launch ended with status $?: $(cat "$round/out-$i")"; return 1; }
  done
}

# breadcrumbs: what velinor logged under HOME, both breadcrumb files, on
# standard output; nothing while there is no log (never the caller's input).
breadcrumbs() { find "$HOME" -name 'breadcrumbs*.log' -exec cat {} + 2>/dev/null; }

# opened NAME: how often velinor opened the file NAME (a path) in the files it
# was given at launch and handed over, as its log tells.
opened() { breadcrumbs | grep -F ' given at launch or handed over: ' | grep -oF -- "$1" | wc -l; }

# await_log PID TEXT: waits up to 60 s until the breadcrumbs.log under HOME
# holds TEXT (as written, not a pattern). Status 0 when it does, 1 when the
# process PID ended first, 2 after the 60 s. No log yet is not a match.
await_log() {
  local pid=$1 text=$2 file
  for _ in $(seq 1 600); do
    file=$(find "$HOME" -name breadcrumbs.log -print -quit 2>/dev/null)
    [ -n "$file" ] && grep -qsF -- "$text" "$file" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 2
}

# leave_free DIR KB: fills the disk that holds DIR with DIR/filler, to the
# last block, then gives back KB kilobytes.
leave_free() {
  dd if=/dev/zero of="$1/filler" bs=4k 2>/dev/null || true
  truncate -s "$(($(stat -c %s "$1/filler") - $2 * 1024))" "$1/filler"
}
