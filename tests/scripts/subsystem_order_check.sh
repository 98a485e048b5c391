#!/usr/bin/env bash
# The include check fails on an include against the written order of the
# application's subsystems, and on a folder the order leaves out, naming the
# file; the checkout itself passes.
set -u
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$1"; exit 1; }

"$source_dir/scripts/check-layers" "$source_dir" >"$work/checkout.out" 2>&1 ||
  fail "the checkout breaks the include rules: $(cat "$work/checkout.out")"

mkdir -p "$work/tree/docs" "$work/tree/VelinorApp/CurveMath" "$work/tree/VelinorApp/Shell/ui" "$work/tree/scripts"
cp "$source_dir/docs/ARCHITECTURE.md" "$work/tree/docs/"
cp "$source_dir/scripts/check-layers" "$work/tree/scripts/"
printf '#pragma once\n' >"$work/tree/VelinorApp/Shell/ui/AppDelegate.hpp"
printf '#include "VelinorApp/Shell/ui/AppDelegate.hpp"\n#include "VelinorApp/CurveMath/Spline.hpp"\n' \
  >"$work/tree/VelinorApp/CurveMath/Spline.cpp"
printf '#pragma once\n' >"$work/tree/VelinorApp/CurveMath/Spline.hpp"
printf '#include "VelinorApp/CurveMath/Spline.hpp"\n' >"$work/tree/VelinorApp/Shell/Launch.cpp"

"$work/tree/scripts/check-layers" "$work/tree" >"$work/clean.out" 2>&1 && fail "the planted upward include passed"
grep -q 'VelinorApp/CurveMath/Spline.cpp:1: CurveMath includes VelinorApp/Shell/ui/AppDelegate.hpp' "$work/clean.out" ||
  fail "the report does not name the file and the include: $(cat "$work/clean.out")"
[ "$(grep -c 'comes later in the order' "$work/clean.out")" -eq 1 ] ||
  fail "includes down the order were reported too: $(cat "$work/clean.out")"

rm "$work/tree/VelinorApp/CurveMath/Spline.cpp"
"$work/tree/scripts/check-layers" "$work/tree" >/dev/null 2>&1 || fail "a tree that follows the order failed"
mkdir -p "$work/tree/VelinorApp/Unplaced"
"$work/tree/scripts/check-layers" "$work/tree" >"$work/unplaced.out" 2>&1 && fail "a folder outside the order passed"
grep -q 'VelinorApp/Unplaced/ has no place' "$work/unplaced.out" || fail "the unplaced folder is not named"
echo "upward includes and unplaced folders are refused"
