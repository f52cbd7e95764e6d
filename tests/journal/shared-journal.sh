#!/usr/bin/env bash
# The workshop's shared journal against a real PostgreSQL server the test
# starts itself (postgres.sh):
#   shared-journal.sh PATH_TO_zekt-cli DEMO_FOLDER
# Exit 77 (skipped) without a PostgreSQL server installed.
set -euo pipefail
cli=$(realpath "$1")
demo=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
chmod 755 "$work"
pg="$work/pg"
cleanup() {
  "$here/postgres.sh" stop "$pg" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
uri=$("$here/postgres.sh" start "$pg") || exit $?
psql() { command psql -X -q -At -v ON_ERROR_STOP=1 -h "$pg" -p 54329 -U zekt_admin zekt "$@"; }
rows() { psql -c "SELECT count(*), count(DISTINCT id) FROM zekt_journal"; }
fail() { echo "FAIL: $*"; exit 1; }
cd "$work"
cp "$demo/demo.prg" taxi.prg
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
# A run: one radio on each of two simulated units, journaled locally and shared.
run() { # NAME URI
  "$cli" --simulate "$1-a.hex" --simulate "$1-b.hex" --all-units --workdir "$demo" \
    --journal "$work/$1/journal.csv" --journal-database "$2" write-frequencies taxi.prg --yes
}

# The table: made by its owner, twice without harm; the programs' role as the README grants.
"$cli" --journal-database "$uri&user=zekt_admin" journal init-db >/dev/null
"$cli" --journal-database "$uri&user=zekt_admin" journal init-db >/dev/null
psql -c "GRANT INSERT, SELECT ON zekt_journal TO bench; GRANT SELECT ON zekt_journal TO reader"
bench="$uri&user=bench"

echo "== four benches at once, 50 runs each on two units: 400 rows, none twice"
for p in 1 2 3 4; do
  (for i in $(seq 50); do run "bench$p" "$bench" >/dev/null 2>"bench$p.err" || exit 1; done) &
done
wait
[ "$(rows)" = "400|400" ] || fail "rows: $(rows)"
[ "$(cat bench*/journal.csv | grep -c write-frequencies)" = 400 ] || fail "local journals"
! grep -q "общий журнал" bench*.err || fail "a warning without a fault"

echo "== the server stopped in the middle of a series: kept, then sent exactly once"
for i in 1 2 3; do run series "$bench" >/dev/null 2>/dev/null; done
"$here/postgres.sh" stop "$pg"
for i in 1 2 3 4; do
  run series "$bench" >/dev/null 2>series.err || fail "a run failed with the server down"
  grep -q "общий журнал не записан" series.err || fail "no warning with the server down"
done
[ "$(grep -c . series/journal-outbox.txt)" = 8 ] || fail "outbox: $(grep -c . series/journal-outbox.txt)"
"$here/postgres.sh" restart "$pg"
"$cli" --journal "$work/series/journal.csv" --journal-database "$bench" journal sync >sync.out
grep -q "Отправлено в общий журнал: 8, ждут в очереди: 0" sync.out || fail "sync: $(cat sync.out)"
"$cli" --journal "$work/series/journal.csv" --journal-database "$bench" journal sync >sync.out
grep -q "Отправлено в общий журнал: 0, ждут в очереди: 0" sync.out || fail "second sync: $(cat sync.out)"
[ "$(rows)" = "414|414" ] || fail "rows after the sync: $(rows)"
[ ! -s series/journal-outbox.txt ] || fail "the outbox is not empty"

echo "== looking runs up: each filter finds what the table holds"
# Three runs of another bench on a day of their own.
psql -c "INSERT INTO zekt_journal SELECT 'b/' || id, timestamptz '2026-01-15 10:00+00', program,
  command, 'failed', message, config_file, config_file_sha256, config_sha256, firmware_file,
  firmware_sha256, version, seconds, 'SIMB', latency, 'bench-b', operator, NULL
  FROM zekt_journal LIMIT 3"
look() { TZ=UTC "$cli" --journal-database "$uri&user=reader" journal "$@"; }
taxi=$(sha256sum taxi.prg | cut -d' ' -f1)
while IFS='|' read -r args where; do
  # shellcheck disable=SC2086 # the filter's words
  found=$(look $args --csv | tail -n +2 | wc -l)
  [ "$found" = "$(psql -c "SELECT count(*) FROM zekt_journal WHERE $where")" ] ||
    fail "journal $args: $found runs"
done <<EOF
|true
--bench bench-b|bench = 'bench-b'
--unit SIM2 --result ok|unit = 'SIM2' AND result = 'ok'
--since 2026-01-15 --until 2026-01-15|time::date = '2026-01-15'
--until 2026-01-14|false
--config taxi.prg|config_file_sha256 = '$taxi'
EOF
# A read and a backup of one radio keep the same copy; the local file's
# time is the shared one's.
"$cli" --simulate bench1-a.hex --journal "$work/r/journal.csv" --journal-database "$bench" \
  read --yes >/dev/null 2>&1
"$cli" --simulate bench1-a.hex --journal "$work/r/journal.csv" --journal-database "$bench" \
  backup whole.hex >/dev/null 2>&1
for command in read backup; do
  id=$(psql -c "SELECT id FROM zekt_journal WHERE command = '$command'")
  look show "$id" --save "$command.prg" >"$command.show" || fail "show $command"
done
cmp read.prg "$work"/r/radios/*.prg || fail "the read's copy"
cmp read.prg backup.prg || fail "the backup's copy"
grep -q "^Время *$(sed -n 2p r/journal.csv | cut -d';' -f1)$" read.show || fail "time: $(cat read.show)"
! look show no-such-id >/dev/null 2>&1 || fail "an unknown id was shown"

echo "== what the server refuses: one Russian warning each, the run still succeeds"
printf '%s\n' "*:*:*:pwuser:wrong" >"$work/pgpass"
chmod 600 "$work/pgpass"
export PGPASSFILE="$work/pgpass"
for case in "wrong password|$uri&user=pwuser" \
  "no INSERT|$uri&user=reader" \
  "no such host|postgresql://bench@host.invalid/zekt" \
  "unreachable|postgresql://bench@10.255.255.1/zekt"; do
  name=${case%%|*}
  start=$(date +%s%N)
  run refused "${case#*|}" >/dev/null 2>refused.err || fail "$name: the run failed"
  ms=$((($(date +%s%N) - start) / 1000000))
  [ "$(grep -c "общий журнал не записан" refused.err)" = 2 ] || fail "$name: $(cat refused.err)"
  [ "$ms" -lt 5000 ] || fail "$name: the run waited $ms ms for the server"
  echo "ok    $name ($ms ms)"
done
unset PGPASSFILE

echo "== a password in a settings file others can read is refused"
mkdir -p config/zekt-programmer
echo "journal-database = postgresql://pwuser:secret@localhost/zekt" >config/zekt-programmer/settings.conf
chmod 644 config/zekt-programmer/settings.conf
"$cli" --simulate s.hex --journal "$work/s/journal.csv" test 2>settings.err >/dev/null || true
grep -q "пароль" settings.err || fail "no refusal: $(cat settings.err)"
echo "passed"
