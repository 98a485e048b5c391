#!/usr/bin/env bash
# The executable starts without the image libraries and reads images through
# sorvane-lr-images.so beside it; without the module, read-ramp says so and
# every other command still works.
set -euo pipefail
build=$1
source=$2
tool=$build/main/sorvane-lr
source "$source/tests/scripts/sandbox.bash"
fail() { echo "image module: $*"; exit 1; }

needed=$(readelf -d "$tool" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
case "$needed" in *vips*|*lcms*|*tiff*|*png*|*jpeg*|*systemd*) fail "sorvane-lr loads at start: $(echo $needed)";; esac
[ -f "$build/main/sorvane-lr-images.so" ] || fail "no module beside the executable"

"$tool" probe "$work/probe" > /dev/null
values=$("$tool" read-ramp "$work/probe/probe-ramp-256.tif" 2>&1) || fail "read-ramp: $values"
[ "$(echo "$values" | wc -l)" = 256 ] || fail "read-ramp gave $(echo "$values" | wc -l) values"
[ "$(echo "$values" | sed -n '1p;128p;256p' | tr '\n' ' ')" = "0 127 255 " ] || fail "read-ramp values: $(echo "$values" | sed -n '1p;128p;256p')"
bad=$("$tool" read-ramp "$work/probe/probe-reference-curve.txt" 2>&1) && fail "a text file read as an image"
[ "$bad" = "error: could not read an image from $work/probe/probe-reference-curve.txt: The file “probe-reference-curve.txt” is not an image in a format this system reads (JPEG, PNG, TIFF, HEIC, BMP, GIF or PSD)." ] || fail "bad file: $bad"

mkdir "$work/alone"
cp "$tool" "$work/alone/"
if missing=$("$work/alone/sorvane-lr" read-ramp "$work/probe/probe-ramp-256.tif" 2>&1); then
  fail "read-ramp succeeded without its module"
fi
[ "$missing" = "error: the image reader $work/alone/sorvane-lr-images.so is missing" ] || fail "without the module: $missing"
"$work/alone/sorvane-lr" preflight --plugin --ledger "$work/ledger.sqlite" | grep -qx "status=ok" ||
  fail "preflight needs the module"
echo "image module ok"
