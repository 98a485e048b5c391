#!/usr/bin/env bash
# velinor opens its shared store at launch: a fresh HOME gets a WAL store at
# schema version 11 that sqlite3 finds sound; a file that is not SQLite is
# reported on standard error and left as it was; a newer store is opened and left untouched.
set -u
build=$1
source=$2
export QT_QPA_PLATFORM=offscreen
command -v sqlite3 >/dev/null || { echo "skipped: sqlite3 is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$1"; exit 1; }

# Starts velinor in the home, waits until the store file exists (or 10 s), stops it.
run_velinor() {
  local home=$1
  mkdir -p -m 0700 "$home/run"
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home/run \
    "$build/VelinorApp/velinor" >"$home/stdout" 2>"$home/stderr" &
  local pid=$!
  for _ in $(seq 1 100); do
    grep -q "Shared store" "$home/stderr" 2>/dev/null && break
    [ -e "$home/.local/share/Sorvane/Sorvane-DN.sqlite-wal" ] && break
    sleep 0.1
  done
  sleep 0.5
  kill -TERM "$pid"
  wait "$pid" || fail "velinor exited with status $? in $home"
}

home=$work/fresh
mkdir -p "$home"
run_velinor "$home"
store=$home/.local/share/Sorvane/Sorvane-DN.sqlite
[ -f "$store" ] || fail "no store at $store"
sqlite3 "$store" .schema | cmp -s - "$source/tests/fixtures/store/schema-v11.sql" || fail "schema differs: $(sqlite3 "$store" .schema | diff - "$source/tests/fixtures/store/schema-v11.sql")"
[ "$(sqlite3 "$store" 'PRAGMA user_version')" = 11 ] || fail "user_version is not 11"
[ "$(sqlite3 "$store" 'PRAGMA integrity_check')" = ok ] || fail "integrity_check failed"
[ -z "$(sqlite3 "$store" 'PRAGMA foreign_key_check')" ] || fail "foreign_key_check found rows"
[ "$(sqlite3 "$store" 'PRAGMA journal_mode')" = wal ] || fail "the store is not in WAL mode"
columns() { sqlite3 "$store" "SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_table_info('$1') ORDER BY cid)"; }
[ "$(columns presets)" = "id,name,paper_size,media_name,quality,profile,intent,vendor_blob,condition_id,profile_id,profile_icc_id" ] ||
  fail "presets columns: $(columns presets)"
[ "$(columns clients)" = "id,name,contact,notes,first_name,last_name,business,email,phone,address" ] ||
  fail "clients columns: $(columns clients)"
[ "$(columns job_images)" = "id,job_id,file_path,content_hash,w,h,x,y,margin_top,margin_right,margin_bottom,margin_left,scale,mark_style,thumbnail,placement" ] ||
  fail "job_images columns: $(columns job_images)"
[ "$(columns jobs)" = "id,created_at,source_app,job_name,client_id,notes,status,queue_order,paper_size,media_name,quality,profile,intent,vendor_blob,blob_verified_at,failed_reason,sheet_thumbnail,qtr_curve,chart_id,condition_hash,is_favorite,color_label,render_state,render_stream_path,render_key,render_error,output_mode" ] ||
  fail "jobs columns: $(columns jobs)"

home=$work/junk
mkdir -p "$home/.local/share/Sorvane"
printf 'not a database\n' >"$home/.local/share/Sorvane/Sorvane-DN.sqlite"
run_velinor "$home"
grep -q "^Shared store unavailable: " "$home/stderr" || fail "no unavailable line: $(cat "$home/stderr")"
[ ! -s "$home/stdout" ] || fail "standard output is not quiet: $(cat "$home/stdout")"
[ "$(cat "$home/.local/share/Sorvane/Sorvane-DN.sqlite")" = "not a database" ] || fail "the file was overwritten"

home=$work/newer
mkdir -p "$home/.local/share/Sorvane"
store=$home/.local/share/Sorvane/Sorvane-DN.sqlite
sqlite3 "$store" "CREATE TABLE future (x); PRAGMA user_version = 12;"
run_velinor "$home"
[ "$(sqlite3 "$store" 'PRAGMA user_version')" = 12 ] || fail "the newer store changed version"
[ "$(sqlite3 "$store" .tables)" = future ] || fail "the newer store got tables: $(sqlite3 "$store" .tables)"
! grep -q "Shared store unavailable" "$home/stderr" || fail "a newer store was reported unavailable"
echo "shared store opened at launch"
