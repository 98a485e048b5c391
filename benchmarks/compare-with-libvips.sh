#!/usr/bin/env bash
# Runs the bare libvips reference program and our equivalents side by side,
# each as a whole process under /usr/bin/time -v, several rounds in turn, and
# prints the median wall times, peak resident sizes and their ratios.
#
#   benchmarks/compare-with-libvips.sh [build-folder]   (default build/rel)
#
# ROUNDS (default 5) sets the number of rounds; LARGE=1 adds the streamed
# 17 × 22 in sheet. VELINOR_SHARED_DIR overrides the folder that holds
# bench/vips-letter.cpp (default: the shared folder beside the checkout).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
shared=${VELINOR_SHARED_DIR:-$root/../shared}
build=${1:-$root/build/rel}
rounds=${ROUNDS:-5}
reference_source=$shared/bench/vips-letter.cpp
benchmarks=$build/benchmarks/platform_benchmarks
renderer=$build/benchmarks/app_benchmarks

[ -f "$reference_source" ] || { echo "no reference program at $reference_source" >&2; exit 1; }
if [ ! -x "$benchmarks" ] || [ ! -x "$renderer" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target platform_benchmarks app_benchmarks
fi

# the runs start in the work folder, so a relative build folder must not stay relative
build=$(cd "$build" && pwd); benchmarks=$build/benchmarks/platform_benchmarks; renderer=$build/benchmarks/app_benchmarks

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -O2 -std=c++20 "$reference_source" $(pkg-config --cflags --libs vips-cpp) -o "$work/vips-letter"

# wall seconds and peak RSS (MiB) from a /usr/bin/time -v report
measure() {
  local report=$1
  awk -F': ' '
    /Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; wall = s }
    /Maximum resident set size/ { rss = $2 / 1024 }
    END { printf "%.3f %.1f\n", wall, rss }' "$report"
}

# the per-iteration real time (seconds) a benchmark printed
benchmark_seconds() {
  awk -v name="$2" '$1 ~ name { v = $2; u = $3; if (u == "ms") v /= 1000; else if (u == "us") v /= 1e6; print v; exit }' "$1"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

run() {  # name, command...
  local name=$1; shift
  ( cd "$work" && TMPDIR=$work /usr/bin/time -v "$@" >"$work/$name.out" 2>"$work/$name.time" )
  read -r wall rss < <(measure "$work/$name.time")
  echo "$wall" >>"$work/$name.wall"
  echo "$rss" >>"$work/$name.rss"
  rm -f "$work"/*.tif
}

echo "load before: $(uptime)"
for ((round = 1; round <= rounds; round++)); do
  run reference "$work/vips-letter" "$work/reference.tif"
  # both leave their file, which run removes outside the measurement
  VELINOR_BENCHMARK_KEEP_OUTPUT=1 run pipeline "$benchmarks" --benchmark_filter='^BM_ReferenceLetterPipelineToTIFF'
  run letter "$benchmarks" --benchmark_filter='^BM_LetterSheet720ppiGray16ToTIFF'
  benchmark_seconds "$work/letter.out" BM_LetterSheet720ppiGray16ToTIFF >>"$work/letter.sheet"
  run renderer "$renderer" --benchmark_filter='^BM_SheetRendererLetter720ppiToTIFF'
  benchmark_seconds "$work/renderer.out" BM_SheetRendererLetter720ppiToTIFF >>"$work/renderer.sheet"
  if [ "${LARGE:-0}" = 1 ]; then
    run large "$benchmarks" --benchmark_filter='^BM_Sheet17x22At720ppiGray16ToTIFF'
    benchmark_seconds "$work/large.out" BM_Sheet17x22At720ppiGray16ToTIFF >>"$work/large.sheet"
    run rendererlarge "$renderer" --benchmark_filter='^BM_SheetRenderer17x22At720ppiToTIFF'
    benchmark_seconds "$work/rendererlarge.out" BM_SheetRenderer17x22At720ppiToTIFF >>"$work/rendererlarge.sheet"
  fi
done
( cd "$work" && TMPDIR=$work "$renderer" --benchmark_filter='^BM_SheetRendererCancellationLatency' >"$work/cancel.out" )
echo "load after:  $(uptime)"

ref_wall=$(median <"$work/reference.wall"); ref_rss=$(median <"$work/reference.rss")
pipe_wall=$(median <"$work/pipeline.wall"); pipe_rss=$(median <"$work/pipeline.rss")
sheet=$(median <"$work/letter.sheet"); letter_rss=$(median <"$work/letter.rss")
rend=$(median <"$work/renderer.sheet"); rend_rss=$(median <"$work/renderer.rss")
cancel=$(benchmark_seconds "$work/cancel.out" BM_SheetRendererCancellationLatency)

echo
echo "medians of $rounds rounds"
printf '%-58s %9s %9s\n' "" "wall s" "RSS MiB"
printf '%-58s %9.3f %9.1f\n' "reference: ramp, invert, 65536-entry LUT, TIFF (process)" "$ref_wall" "$ref_rss"
printf '%-58s %9.3f %9.1f\n' "ours, the same pipeline through platform/image (process)" "$pipe_wall" "$pipe_rss"
printf '%-58s %9.3f %9.1f\n' "ours, full Letter sheet (one sheet; RSS of the process)" "$sheet" "$letter_rss"
printf '%-58s %9.3f %9.1f\n' "sheet renderer, Letter ramp sheet to TIFF (one sheet; RSS)" "$rend" "$rend_rss"
if [ "${LARGE:-0}" = 1 ]; then
  large=$(median <"$work/large.sheet"); large_rss=$(median <"$work/large.rss")
  printf '%-58s %9.3f %9.1f\n' "ours, 17 x 22 in streamed (one sheet; RSS of the process)" "$large" "$large_rss"
  rlarge=$(median <"$work/rendererlarge.sheet"); rlarge_rss=$(median <"$work/rendererlarge.rss")
  printf '%-58s %9.3f %9.1f\n' "sheet renderer, 17 x 22 in (one sheet; RSS of the process)" "$rlarge" "$rlarge_rss"
fi
printf '%-58s %9.3f\n' "sheet renderer, cancel() to return (mean of 5)" "$cancel"
echo
awk -v a="$pipe_wall" -v b="$ref_wall" 'BEGIN { printf "ratio, same pipeline / reference, wall: %.2f\n", a / b }'
awk -v a="$pipe_rss" -v b="$ref_rss" 'BEGIN { printf "ratio, same pipeline / reference, peak RSS: %.2f\n", a / b }'
awk -v a="$sheet" -v b="$ref_wall" 'BEGIN { printf "ratio, full Letter sheet / reference, wall: %.2f\n", a / b }'
awk -v a="$rend" -v b="$ref_wall" 'BEGIN { printf "ratio, sheet renderer / reference, wall: %.2f\n", a / b }'
awk -v a="$rend_rss" -v b="$ref_rss" 'BEGIN { printf "ratio, sheet renderer / reference, peak RSS: %.2f\n", a / b }'
if [ "${LARGE:-0}" = 1 ]; then
  awk -v a="$large" -v b="$sheet" 'BEGIN { printf "ratio, 17 x 22 / Letter time: %.2f (pixel count ratio 4.00)\n", a / b }'
fi
