#!/usr/bin/env bash
# The install rules put the programs, the desktop entry and the file types
# into a prefix: the entry validates, the MIME database knows the six
# patterns and the desktop database maps them to velinor.desktop.
set -u
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "$1"; exit 1; }
cmake --install "$build" --prefix "$prefix" >"$prefix/install.log" 2>&1 || fail "install failed: $(cat "$prefix/install.log")"
[ -x "$prefix/bin/velinor" ] || fail "no velinor"
[ -x "$prefix/bin/sorvane-lr" ] || fail "no sorvane-lr"
[ -f "$prefix/lib/velinor/sorvane-lr-images.so" ] || fail "no image module"
entry=$prefix/share/applications/velinor.desktop
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
grep -q '^Exec=.*/velinor %F$' "$entry" || fail "Exec is not the installed velinor"
for pattern in quad sch sdn vlnc ti3 cube; do
  grep -q ":\*\.$pattern$" "$prefix/share/mime/globs2" || fail "globs2 lacks *.$pattern"
  type=application/x-velinor-$pattern
  grep -q "^$type=velinor.desktop;" "$prefix/share/applications/mimeinfo.cache" || fail "$type is not mapped to velinor"
done
echo "installed with a valid desktop entry and six file types"
