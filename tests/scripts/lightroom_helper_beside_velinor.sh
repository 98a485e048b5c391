#!/usr/bin/env bash
# The Lightroom plug-in installer looks for sorvane-lr beside velinor; the
# build puts it there as `cmake --install` does, and it runs from there.
set -u
build=$1
tool=$build/VelinorApp/sorvane-lr
[ -x "$tool" ] || { echo "no sorvane-lr beside $build/VelinorApp/velinor"; exit 1; }
out=$("$tool" help); status=$?
[ "$status" -eq 0 ] || { echo "help exited $status"; exit 1; }
case "$out" in "sorvane-lr — Lightroom closed-loop linearization helper"*) ;; *) echo "help printed: $out"; exit 1;; esac
echo "sorvane-lr beside velinor ok"
