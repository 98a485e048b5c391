#!/usr/bin/env bash
# The install rules put the programs, the desktop entry and the file types
# into a prefix: the entry validates, the MIME database knows the six
# patterns and the desktop database maps them to velinor.desktop, and a file
# of every type the file-open router takes is offered to velinor.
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
# What a file manager asks: the file's type, then the applications for it.
export XDG_DATA_DIRS=$prefix/share:/usr/share
for extension in jpg jpeg tif tiff png gif bmp psd sch vlnc cube sdn txt csv ti3 quad; do
  file=$prefix/sample.$extension
  printf 'x\001\002' >"$file"
  type=$(gio info -a standard::content-type "$file" | sed -n 's/^ *standard::content-type: //p')
  [ -n "$type" ] || fail "no type for .$extension"
  grep -q "^$type=.*velinor.desktop;" "$prefix/share/applications/mimeinfo.cache" || fail ".$extension ($type) is not offered to velinor"
done
echo "installed with a valid desktop entry and six file types"
