#!/usr/bin/env bash
# A chart printed for a recorded condition: libtiff's tools accept the TIFF and
# read its resolution, jq's canonical form is the sidecar itself, and the
# file's SHA-256 is the chart identity the ledger recorded.
set -u
tool=$1/main/sorvane-lr
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
ledger=$work/ledger.sqlite
fail() { echo "$1"; exit 1; }
for needed in tiffinfo tiffdump jq sha256sum sqlite3; do
  command -v "$needed" >/dev/null || { echo "skipped: $needed is not installed"; exit 77; }
done

"$tool" condition --name "Cotton rag" --process platinum --ledger "$ledger" >/dev/null || fail "condition failed"
code=$(sqlite3 "$ledger" "select code from lightroom_conditions limit 1")
[ ${#code} -eq 8 ] || fail "no condition code recorded: '$code'"
"$tool" chart "$code" --out "$work/out" --ledger "$ledger" >/dev/null || fail "chart failed"
tif=$(ls "$work"/out/*.tif)
json=$(ls "$work"/out/*-reference.json)

info=$(tiffinfo "$tif" 2>&1) || fail "tiffinfo refused the chart: $info"
case "$info" in *"Resolution: 180, 180 pixels/inch"*) ;; *) fail "tiffinfo read: $info";; esac
case "$info" in *"Image Width: 650 "*) ;; *) fail "tiffinfo read: $info";; esac
dump=$(tiffdump "$tif" 2>&1) || fail "tiffdump refused the chart: $dump"
case "$dump" in *"XResolution (282) RATIONAL (5) 1<180>"*) ;; *) fail "tiffdump read: $dump";; esac

jq -S . "$json" | cmp -s - "$json" || fail "jq -S changes the sidecar"
[ "$(jq -r .format "$json")" = "vln-calibration-target-reference" ] || fail "wrong sidecar format"
[ "$(jq '.patches | length' "$json")" = 169 ] || fail "the sidecar does not list 169 patches"

digest=$(sha256sum "$tif" | cut -d' ' -f1)
recorded=$(sqlite3 "$ledger" "select chart_identity from lightroom_chart_exports limit 1")
[ "$digest" = "$recorded" ] || fail "sha256sum $digest is not the recorded identity $recorded"
echo "chart files ok"
