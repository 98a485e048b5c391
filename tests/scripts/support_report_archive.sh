#!/usr/bin/env bash
# The problem report's zip, made through Help > Report a Problem... by the
# headless menu test, is a sound archive for the zip tools: unzip -t passes
# and zipinfo lists the report's folder with the gathered files inside it.
set -u
build=$1
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
archive=$work/report.zip

if ! VELINOR_DIAGNOSTICS_ARCHIVE_OUT=$archive "$build/tests/app_tests" \
    --gtest_filter='ReportProblemMenu.OpensTheMailProgramWithTheArchiveAttached' >"$work/test.log" 2>&1; then
  cat "$work/test.log"
  echo "the menu test failed"
  exit 1
fi
if [ ! -f "$archive" ]; then
  echo "the menu test left no archive"
  exit 1
fi
if ! unzip -t "$archive" >"$work/unzip.log"; then
  cat "$work/unzip.log"
  echo "unzip -t rejects the archive"
  exit 1
fi

entries=$(zipinfo -1 "$archive")
top=$(printf '%s\n' "$entries" | head -n 1)
case $top in
  Velinor-Diagnostics-????-??-??_??-??-??/) ;;
  *) echo "first entry is not the report folder: $top"; exit 1 ;;
esac
expected="${top}system-info.txt
${top}log-since-launch.txt
${top}breadcrumbs.log
${top}diagnostic-context.txt
${top}crash-2026-01-03_10-00-00.txt
${top}crash-2026-01-04_10-00-00.txt
${top}crash-2026-01-05_10-00-00.txt"
actual=$(printf '%s\n' "$entries" | tail -n +2 | sort)
if [ "$actual" != "$(printf '%s\n' "$expected" | sort)" ]; then
  echo "unexpected entries:"
  printf '%s\n' "$entries"
  exit 1
fi
if ! unzip -p "$archive" "${top}system-info.txt" | head -n 1 | grep -qx 'Velinor Diagnostic Report'; then
  echo "system-info.txt does not begin with its title"
  exit 1
fi
echo "the report archive passes unzip -t and holds the expected files"
