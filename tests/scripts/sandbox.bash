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
