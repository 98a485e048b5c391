# Sourced by the script tests: a temporary folder `work` with HOME and the XDG
# folders inside it, removed at exit unless KEEP_WORK is set (then it is named).
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME"
[ -z "${KEEP_WORK:-}" ] || echo "work: $work"
