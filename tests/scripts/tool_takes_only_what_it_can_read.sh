#!/usr/bin/env bash
# What sorvane-lr refuses it refuses with its own reason and records nothing:
# a sheet already measured for an earlier chart of the same condition, a
# process file whose correction or ramps hold values no curve or colour can
# have. What it reads it reads: planar tiled TIFFs; a ledger on a read-only or
# full disk is told as such; paths it prints are whole.
set -euo pipefail
build=$1
source=$2
tool=$build/main/sorvane-lr
print=$source/tests/scripts/simulated_sheet.py
source "$source/tests/scripts/sandbox.bash"
ledger=$work/ledger.sqlite
fail() { echo "tool takes only what it can read: $*"; exit 1; }
presets() { find "$work" -name '*.xmp' | wc -l; }
# refused NAME EXPECTED COMMAND...: the command fails, says EXPECTED on
# standard error, and leaves the ledger's dump and the presets as they were.
refused() {
  local name=$1 expected=$2
  shift 2
  sqlite3 "$ledger" .dump > "$work/$name.before"
  local before
  before=$(presets)
  if "$@" > "$work/$name.out" 2> "$work/$name.err"; then fail "$name was accepted: $(cat "$work/$name.out")"; fi
  grep -qF -- "$expected" "$work/$name.err" || fail "$name was not told why: $(cat "$work/$name.err")"
  sqlite3 "$ledger" .dump > "$work/$name.after"
  cmp -s "$work/$name.before" "$work/$name.after" ||
    fail "$name changed the ledger: $(diff "$work/$name.before" "$work/$name.after" | grep '^[<>]' | head -3)"
  [ "$(presets)" = "$before" ] || fail "$name wrote a preset"
}

# A sheet measured for chart 1 is not measured again for chart 2 of the same
# condition, by measure or by verify; chart 1 still takes it again.
code=$("$tool" condition --name "Pigment" --process "inkjet pigment" --ledger "$ledger" | sed -n 's/^condition \([0-9A-Z]\{8\}\)$/\1/p')
first=$("$tool" chart "$code" --out "$work/chart1" --cell-pixels 8 --ledger "$ledger" | sed -n 's/^  chart export   //p')
python3 "$print" "$work"/chart1/*-reference.json "$work"/chart1/*-develop.xmp "$work/m1.ti3" 3
mkdir -p "$work/out"
"$tool" measure "$first" "$work/m1.ti3" --out "$work/out" --ledger "$ledger" > /dev/null || fail "the first measure was refused"
second=$("$tool" chart "$code" --out "$work/chart2" --cell-pixels 8 --ledger "$ledger" | sed -n 's/^  chart export   //p')
# Measure would correct that print again, verify would score it again.
for command in measure:correct verify:score; do
  does=${command#*:} command=${command%%:*}
  message="error: this file is already on record as the measurement of chart export $first, printed with curve v1 of the same condition; chart export $second was printed with curve v2. Read again here, it would $does that print a second time, so nothing was recorded. Measure the sheet printed for chart export $second, or, to read this sheet again, run the command with chart export $first."
  refused "$command-again" "$message" "$tool" "$command" "$second" "$work/m1.ti3" --ledger "$ledger"
  grep -qxF -- "$message" "$work/$command-again.err" || fail "$command told more or less: $(cat "$work/$command-again.err")"
done
"$tool" measure "$first" "$work/m1.ti3" --out "$work/out" --ledger "$ledger" > /dev/null ||
  fail "the sheet's own chart export refused it again"
[ "$(sqlite3 "$ledger" 'SELECT COUNT(DISTINCT chart_export_id) FROM lightroom_measurements')" = 1 ] ||
  fail "the sheet is on record against more than one export"

# Process files whose correction holds values no curve can have: refused by
# preset (which would record a curve version) and import, naming the field.
CLOSED_LOOP_PROCESS_FILE="$work/good.sdn" "$build/tests/tool_tests" \
  --gtest_filter=ProcessFileCommands.WritesTheClosedLoopProcessFile > /dev/null || fail "no process file was written"
python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
good = json.load(open(work + "/good.sdn"))
def bad(name, change):
    document = json.loads(json.dumps(good))
    change(document["correctionCurveArray"])
    json.dump(document, open("%s/%s.sdn" % (work, name), "w"))
bad("huge", lambda values: values.__setitem__(128, 1e308))
bad("negative", lambda values: values.__setitem__(slice(None), [-50.0] * len(values)))
bad("above", lambda values: values.__setitem__(255, 100.5))
PY
mkdir -p "$work/sdn"
for file in huge negative above; do
  refused "preset-$file" "correctionCurveArray holds " \
    "$tool" preset "$work/$file.sdn" --out "$work/sdn" --condition "$code" --ledger "$ledger"
  refused "import-$file" "correctionCurveArray holds " "$tool" import "$work/$file.sdn" --out "$work/sdn"
done
grep -qF "error: the correction in huge.sdn is unusable: correctionCurveArray holds 1e+308 at step 129 of 256, and its values are output percentages from 0 to 100" \
  "$work/preset-huge.err" || fail "the step was not named: $(cat "$work/preset-huge.err")"
# With --plugin, import answers its refusal as a report and still writes nothing.
"$tool" import "$work/negative.sdn" --out "$work/sdn" --plugin > "$work/import-plugin.txt" || fail "import --plugin failed"
grep -q "^status=error$" "$work/import-plugin.txt" && grep -q "^error=.*correctionCurveArray holds -50.0 at step 1 of 256" "$work/import-plugin.txt" ||
  fail "import --plugin did not report the refusal: $(cat "$work/import-plugin.txt")"
[ -z "$(ls -A "$work/sdn")" ] || fail "a refused process file left a file"
"$tool" preset "$work/good.sdn" --out "$work/sdn" --condition "$code" --ledger "$ledger" > /dev/null ||
  fail "the process file SorvaneDN wrote was refused"

# Ramps whose values are no Lab colour: refused by proof and import, naming
# the file, the array and the index; the proof would carry them into its curves.
python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
good = json.load(open(work + "/good.sdn"))
def bad(name, array, index, component, value):
    document = json.loads(json.dumps(good))
    # A target ramp, where the file has none, like its measured one.
    document.setdefault(array, json.loads(json.dumps(good["smoothedMeasurements"])))
    document[array][index][component] = value
    json.dump(document, open("%s/%s.sdn" % (work, name), "w"))
bad("green", "smoothedMeasurements", 3, "a", 1e308)
bad("bright", "targetCIELab", 5, "L", 1e308)
bad("dark", "targetCIELab", 0, "L", -40.0)
PY
mkdir -p "$work/ramps"
for case in "green:smoothedMeasurements[3].a is 1e+308, and a Lab colour reads a and b from -200 to 200" \
            "bright:targetCIELab[5].L is 1e+308, and a Lab colour reads L from 0 to 105" \
            "dark:targetCIELab[0].L is -40, and a Lab colour reads L from 0 to 105"; do
  file=${case%%:*}
  reason="the ramps in $file.sdn are unusable: ${case#*:}. Nothing was written."
  for command in proof import; do
    refused "$command-$file" "error: $reason" "$tool" "$command" "$work/$file.sdn" --out "$work/ramps"
    "$tool" "$command" "$work/$file.sdn" --out "$work/ramps" --plugin > "$work/$command-$file-plugin.txt" ||
      fail "$command --plugin failed on $file.sdn"
    grep -qx "status=error" "$work/$command-$file-plugin.txt" && grep -qF "error=$reason" "$work/$command-$file-plugin.txt" ||
      fail "$command --plugin took $file.sdn: $(cat "$work/$command-$file-plugin.txt")"
  done
done
[ -z "$(ls -A "$work/ramps")" ] || fail "a process file with unusable ramps left a file: $(ls "$work/ramps")"

# Every preset path a command answers with is a full one: measure beside its
# file or into a relative --out, negative-preset into one.
(
  cd "$work"
  mkdir -p sub/p np
  # A condition of its own: the one above now prints through that process file.
  fresh=$("$tool" condition --name "Beside" --process "inkjet pigment" --printer "Beside" --ledger "$ledger" | sed -n 's/^condition \([0-9A-Z]\{8\}\)$/\1/p')
  third=$("$tool" chart "$fresh" --out chart3 --cell-pixels 8 --ledger "$ledger" | sed -n 's/^  chart export   //p')
  python3 "$print" chart3/*-reference.json chart3/*-develop.xmp m3.ti3 5
  "$tool" measure "$third" m3.ti3 --plugin --ledger "$ledger" > measure-beside.txt || fail "measure failed"
  "$tool" measure "$third" m3.ti3 --out sub/p --plugin --ledger "$ledger" > measure-out.txt || fail "measure failed"
  "$tool" negative-preset --out np --plugin > negative.txt || fail "negative-preset failed"
)
for answer in "measure-beside.txt:$work/" "measure-out.txt:$work/sub/p/" "negative.txt:$work/np/"; do
  file=$work/${answer%%:*}
  path=$(sed -n 's/^presetPath=//p' "$file")
  [[ "$path" == "${answer#*:}"*.xmp ]] && [[ "${path#"${answer#*:}"}" != */* ]] && [ -f "$path" ] ||
    fail "${answer%%:*} gave no full path: $(cat "$file")"
done

# A plain file at the presets folder's path is there; every path is printed without a trailing "/".
settings="$HOME/Library/Application Support/Adobe/CameraRaw/Settings"
mkdir -p "$(dirname "$settings")"
: > "$settings"
"$tool" preflight --plugin --ledger "$ledger" > "$work/preflight.txt" || fail "preflight failed"
grep -qxF "presetFolderExists=true" "$work/preflight.txt" && grep -qxF "presetFolderPath=$settings" "$work/preflight.txt" ||
  fail "preflight missed the file at the presets path: $(cat "$work/preflight.txt")"
"$tool" preflight --ledger "$ledger" > "$work/preflight-prose.txt" || fail "preflight failed"
grep -qxF "  preset folder  $settings (found)" "$work/preflight-prose.txt" ||
  fail "preflight's prose: $(cat "$work/preflight-prose.txt")"
rm "$settings"

# A relative --out gives full paths in proof's and import's answers.
(
  cd "$work"
  mkdir -p pr3 im3
  "$tool" proof good.sdn --out pr3 --plugin > proof.txt || fail "proof failed"
  "$tool" proof good.sdn --out pr3 > proof-prose.txt || fail "proof failed"
  "$tool" import good.sdn --out im3 --plugin > import.txt || fail "import failed"
)
for answer in "proof.txt:presetPath=$work/pr3/" "proof-prose.txt:wrote $work/pr3/" "import.txt:presetPath=$work/im3/"; do
  grep -q "^${answer#*:}[^/]*\.xmp$" "$work/${answer%%:*}" || fail "${answer%%:*} gave no full path: $(cat "$work/${answer%%:*}")"
done

# Planar tiled TIFFs, as other tools write them, read as the same image in strips.
# 256 bands of 4 pixels, 32 rows, each sample in its own plane (tiffcp makes
# planes of 8-bit samples only); the blue plane runs the other way.
python3 - "$work" <<'PY'
import struct, sys
width, height = 1024, 32
for bits, form, top in ((8, "B", 255), (16, "H", 65535)):
    ramp = [band * (top // 255) for band in range(256) for _ in range(4)]
    planes = [struct.pack("<%d%s" % (width, form), *row) * height for row in (ramp, ramp, [top - v for v in ramp])]
    size = len(planes[0])
    entries = [(256, 4, 1, width), (257, 4, 1, height), (258, 3, 3, 8), (259, 3, 1, 1), (262, 3, 1, 2),
               (273, 4, 3, 14), (277, 3, 1, 3), (278, 4, 1, height), (279, 4, 3, 26), (284, 3, 1, 2)]
    ifd = 8 + 3 * size + 38
    offsets = [8 + i * size for i in range(3)]
    extra = struct.pack("<3H", bits, bits, bits) + struct.pack("<3I", *offsets) + struct.pack("<3I", size, size, size)
    extra += b"\0" * (38 - len(extra))
    directory = struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        if tag in (258, 273, 279):
            value = 8 + 3 * size + {258: 0, 273: 6, 279: 18}[tag]
        directory += struct.pack("<HHII", tag, kind, count, value) if kind == 4 or count > 1 or tag in (258,) \
            else struct.pack("<HHIHH", tag, kind, count, value, 0)
    directory += struct.pack("<I", 0)
    with open("%s/ramp%d.tif" % (sys.argv[1], bits), "wb") as out:
        out.write(b"II" + struct.pack("<HI", 42, ifd) + b"".join(planes) + extra + directory)
PY
"$tool" read-ramp "$work/ramp16.tif" > "$work/strips16.txt" || fail "the strip TIFF was refused"
"$tool" read-ramp "$work/ramp8.tif" > "$work/strips8.txt" || fail "the 8-bit strip TIFF was refused"
[ "$(sed -n '1p;129p;256p' "$work/strips16.txt" | tr '\n' ' ')" = "0 32896 65535 " ] && [ "$(sed -n '1p;129p;256p' "$work/strips8.txt" | tr '\n' ' ')" = "0 128 255 " ] ||
  fail "the strip TIFFs read $(sed -n '1p;256p' "$work/strips16.txt" "$work/strips8.txt")"
for case in "8 none 64 64" "8 none 128 32" "16 none 64 64" "16 zip 64 64" "16 zip 128 32"; do
  read -r bits compression width length <<<"$case"
  tiled=$work/tiled-$bits-$compression-$width.tif
  tiffcp -c "$compression" -p separate -t -w "$width" -l "$length" "$work/ramp$bits.tif" "$tiled"
  tiffinfo "$tiled" | grep -q "Planar Configuration: separate image planes" || fail "tiffcp did not make $case planar"
  "$tool" read-ramp "$tiled" --out "$tiled.txt" > "$work/read.txt" 2>&1 || fail "read-ramp refused $case: $(cat "$work/read.txt")"
  cmp -s "$tiled.txt" "$work/strips$bits.txt" || fail "the $case tiles read otherwise than the strips"
  grep -q "(256 values, $bits-bit, colour in its own space)" "$work/read.txt" || fail "read-ramp told $case as $(cat "$work/read.txt")"
done

# A ledger on a read-only disk, or on a full one, is told as such.
if [ "$(id -u)" != 0 ]; then
  echo "skipped the read-only and full disks: mounting needs root"
  echo "tool took only what it could read"
  exit 0
fi
mkdir -p "$work/ro" "$work/disk"
trap 'umount "$work/ro" "$work/disk" 2>/dev/null || true; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
mkdir -p "$work/held"
cp "$ledger" "$work/held/ledger.sqlite"
if mount --bind "$work/held" "$work/ro" 2>/dev/null && mount -o remount,bind,ro "$work/ro" 2>/dev/null; then
  if "$tool" history --ledger "$work/ro/ledger.sqlite" > /dev/null 2> "$work/ro.err"; then
    : # a system whose SQLite reads it as it stands is fine too
  else
    grep -q "read-only disk" "$work/ro.err" || fail "a read-only disk was not told as such: $(cat "$work/ro.err")"
  fi
  umount "$work/ro"
else
  echo "skipped the read-only disk: this machine refuses a read-only bind mount"
fi
if mount -t tmpfs -o size=1m tmpfs "$work/disk" 2>/dev/null; then
  full=0
  for free in 0 4 8 16 24; do
    rm -f "$work"/disk/*
    cp "$ledger" "$work/disk/ledger.sqlite"
    leave_free "$work/disk" "$free"
    for command in "history" "condition --name Later --process salt"; do
      # shellcheck disable=SC2086
      if ! "$tool" $command --ledger "$work/disk/ledger.sqlite" > /dev/null 2> "$work/full.err"; then
        full=$((full + 1))
        grep -q "the disk is full" "$work/full.err" || fail "$command with $free KB free: $(cat "$work/full.err")"
      fi
    done
  done
  [ $full -gt 0 ] || fail "no level of free space made a command fail"
  umount "$work/disk"
else
  echo "skipped the full disk: this machine refuses to mount a tmpfs"
fi
echo "tool took only what it could read"
