#!/usr/bin/env bash
# The workshop's shared journal against a real PostgreSQL server the test
# starts itself (postgres.sh), under the conditions of a workshop: the
# Russian locale, a server that stops, restarts or hangs, bytes that are not
# UTF-8, a disk that cut a line. Nothing leaves this machine: the server is
# on a Unix socket, a name that cannot be found is looked up in a network
# namespace of the test's own.
#   shared-journal.sh PATH_TO_zekt-cli DEMO_FOLDER
# Exit 77 (skipped) without a PostgreSQL server installed.
set -euo pipefail
trap 'echo "shared-journal: failed at line $LINENO: $BASH_COMMAND"' ERR
cli=$(realpath "$1")
demo=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
chmod 755 "$work"
pg="$work/pg"
cleanup() {
  "$here/postgres.sh" thaw "$pg" >/dev/null 2>&1 || true
  "$here/postgres.sh" stop "$pg" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
[ -n "${ZEKT_KEEP:-}" ] && trap - EXIT
uri=$("$here/postgres.sh" start "$pg") || exit $?
port=${uri##*port=}
server() { "$here/postgres.sh" "$1" "$pg"; }
psql() { command psql -X -q -At -v ON_ERROR_STOP=1 -h "$pg" -p "$port" -U zekt_admin zekt "$@"; }
rows() { psql -c "SELECT count(*), count(DISTINCT id) FROM zekt_journal $*"; }
fail() { echo "FAIL: $*"; exit 1; }
ms_since() { echo $((($(date +%s%N) - $1) / 1000000)); }
# The network may hold a run 2 s at most: a bound of 6 s fails a run that
# waited for the next thing that would end it (the 10 s statement deadline,
# the name server's 30 s), never one that a busy machine slowed.
held_ms=6000
# Waits until a condition holds (an event: a row, a record, a session gone),
# or fails after a minute saying what it waited for.
wait_until() { # WHAT COMMAND...
  local what=$1 i
  shift
  for i in $(seq 1200); do
    "$@" && return 0
    sleep 0.05
  done
  fail "waited a minute for $what"
}
cd "$work"
cp "$demo/demo.prg" taxi.prg
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
# Each case's runs are made from files of its own folder, so that the server's
# rows of a case are told by their configuration file.
file_of() { mkdir -p "$work/cfg-$1" && cp -n taxi.prg "$work/cfg-$1/taxi.prg" && echo "$work/cfg-$1/taxi.prg"; }
# A run: one radio on each of two simulated units, journaled locally and shared.
run() { # NAME URI [OPTIONS...]
  local name=$1 address=$2
  shift 2
  "$cli" --simulate "$name-a.hex" --simulate "$name-b.hex" --all-units --workdir "$demo" \
    --journal "$work/$name/journal.csv" --journal-database "$address" "$@" \
    write-frequencies "$(file_of "$name")" --yes
}
records() { tail -n +2 "$work/$1/journal.csv" | grep -c .; }
# Every record of a case's local journal is on the server exactly once (and
# EXTRA more that the test queued by hand).
all_sent() { # NAME [EXTRA]
  local expected=$(($(records "$1") + ${2:-0}))
  local found
  found=$(rows "WHERE config_file LIKE '$work/cfg-$1/%'")
  [ "$found" = "$expected|$expected" ] || fail "$1: $expected records, the server has $found"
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
! grep -q "общий журнал" bench*.err || fail "a warning without a fault: $(grep -h журнал bench*.err)"

echo "== the Russian locale: the records reach the server, seconds with a point"
LC_ALL=ru_RU.UTF-8 run russian "$bench" >/dev/null 2>russian.err || fail "run: $(cat russian.err)"
! grep -q "общий журнал" russian.err || fail "$(cat russian.err)"
all_sent russian
! cut -d';' -f12 russian/journal.csv | grep -c , >/dev/null || fail "a decimal comma: $(cat russian/journal.csv)"

echo "== the server stopped in a series: kept, then sent exactly once"
for i in 1 2 3; do run series "$bench" >/dev/null 2>/dev/null; done
server stop
for i in 1 2 3 4; do
  run series "$bench" >/dev/null 2>series.err || fail "a run failed with the server down"
  grep -q "общий журнал недоступен" series.err || fail "no warning with the server down"
done
[ "$(grep -c . series/journal-outbox.txt)" = 8 ] || fail "outbox: $(grep -c . series/journal-outbox.txt)"
# A record that 1.0.0 queued under ru_RU (no radio number, record id or zone),
# with its seconds as "0,0" (and a unit of its own: it is no copy of the bench's records).
sed -n 1p series/journal-outbox.txt |
  sed 's/^[^;]*;/bench\/1.0.0-comma;/; s/;[^;]*;[^;]*;[^;]*$//; s/;[0-9]*\.[0-9];[^;]*;\([^;]*\)$/;0,0;SIM9;\1/' \
  >>series/journal-outbox.txt
server restart
"$cli" --journal "$work/series/journal.csv" --journal-database "$bench" journal sync >sync.out
grep -q "Отправлено в общий журнал: 9, ждут в очереди: 0" sync.out || fail "sync: $(cat sync.out)"
grep -q "^Общий журнал: база zekt, пользователь bench, таблица версии [0-9]*; права: запись и чтение$" sync.out ||
  fail "what the server answered: $(cat sync.out)"
"$cli" --journal "$work/series/journal.csv" --journal-database "$bench" journal sync >sync.out
grep -q "Отправлено в общий журнал: 0, ждут в очереди: 0" sync.out || fail "second sync: $(cat sync.out)"
[ ! -s series/journal-outbox.txt ] || fail "the outbox is not empty"
[ "$(psql -c "SELECT seconds FROM zekt_journal WHERE id = 'bench/1.0.0-comma'")" = 0 ] ||
  fail "the 1.0.0 record"
all_sent series 1

echo "== journal sync --check: what the server lost is sent again, what it has is not"
psql -c "DELETE FROM zekt_journal WHERE id IN (SELECT id FROM zekt_journal WHERE config_file LIKE
  '$work/cfg-series/%' AND id <> 'bench/1.0.0-comma' ORDER BY time LIMIT 3)"
"$cli" --journal "$work/series/journal.csv" --journal-database "$bench" journal sync --check >check.out ||
  fail "check: $(cat check.out)"
grep -q "недостающих поставлено в очередь: 3" check.out || fail "$(cat check.out)"
grep -q "Отправлено в общий журнал: 3, ждут в очереди: 0" check.out || fail "$(cat check.out)"
all_sent series 1
"$cli" --journal "$work/series/journal.csv" --journal-database "$bench" journal sync --check >check.out
grep -q "недостающих поставлено в очередь: 0" check.out || fail "a second check: $(cat check.out)"

echo "== journal sync --check tells runs of one second apart: by id, old lines by all they hold"
# Radios programmed in one second: lines of 1.1.0 (no record id; two of them
# alike in every field) and new lines with theirs, all of one file.
mkdir -p same
same_line() { # RADIO [ID]
  printf '2026-03-10T10:00:00+03:00;zekt-cli;program;ok;Программирование завершено!;%s;aa;bb;%s;cc;6.1.1;9.0;SIMS;default;%s%s\r\n' \
    "$work/cfg-same/taxi.prg" "$demo/WORK/St611.hex" "$1" "${2:+;$2}"
}
{
  head -1 series/journal.csv
  for n in 1 2 3 4; do same_line "S-$n"; done
  same_line "" && same_line ""
  for n in 5 6 7 8; do same_line "S-$n" "same/2026-03-10T10:00:00+03:00/S-$n"; done
} >same/journal.csv
check_same() { # QUEUED: what sync --check queues; then the server holds the local lines exactly
  "$cli" --journal "$work/same/journal.csv" --journal-database "$bench" journal sync --check >check.out ||
    fail "check: $(cat check.out)"
  grep -q "недостающих поставлено в очередь: $1\$" check.out || fail "queued: $(cat check.out)"
  local here there
  here=$(tail -n +2 same/journal.csv | tr -d '\r' | awk -F';' '{print $15 "|" ($16 == "" ? "-" : $16)}' | sort)
  there=$(psql -c "SELECT coalesce(radio, '') || '|' || CASE WHEN id LIKE 'same/%' THEN id ELSE '-' END
    FROM zekt_journal WHERE unit = 'SIMS'" | sort)
  [ "$here" = "$there" ] || fail "the server's runs are not the bench's: $(diff <(echo "$here") <(echo "$there"))"
}
check_same 10
psql -c "DELETE FROM zekt_journal WHERE unit = 'SIMS' AND (radio IN ('S-2', 'S-4', 'S-5', 'S-8')
  OR id = (SELECT min(id) FROM zekt_journal WHERE unit = 'SIMS' AND radio IS NULL))"
check_same 5
check_same 0

echo "== 300 queued records reach the server in at most 20 transactions"
server stop
run batch "$bench" >/dev/null 2>&1
# One queued record, 300 times under ids of their own.
awk -F';' 'BEGIN { OFS = ";" } NR == 1 { for (i = 1; i <= 300; i++) { $1 = "bench/batch-" i; print } }' \
  batch/journal-outbox.txt >batch.txt
mv batch.txt batch/journal-outbox.txt
server restart
commits() { psql -c "SELECT pg_stat_force_next_flush(); SELECT xact_commit FROM pg_stat_database WHERE datname = 'zekt'" | tail -1; }
# A session's counts are added when it ends: read once no other session is left.
alone() { [ "$(psql -c "SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client backend'
  AND pid <> pg_backend_pid()")" = 0 ]; }
wait_until "the sessions to end" alone
before=$(commits)
"$cli" --journal "$work/batch/journal.csv" --journal-database "$bench" journal sync >batch.out
wait_until "the sessions to end" alone
transactions=$(($(commits) - before - 1))
grep -q "Отправлено в общий журнал: 300, ждут в очереди: 0" batch.out || fail "$(cat batch.out)"
[ "$transactions" -le 20 ] || fail "300 records took $transactions transactions"
[ "$(rows "WHERE id LIKE 'bench/batch-%'")" = "300|300" ] || fail "batch rows"
echo "ok    $transactions transactions"

echo "== a series started with the server down, across a restart: all sent without journal sync"
# The next radio is asked for on standard input, once the last one is in
# the local journal; the server comes up after the second radio and restarts
# after the fourth.
server stop
programmed() {
  local n
  n=$(tail -n +2 "$work/restart/journal.csv" 2>/dev/null | grep -c . || true)
  [ "${n:-0}" -ge "$1" ]
}
{
  for i in 1 2 3 4 5 6; do
    wait_until "radio $i" programmed "$i"
    [ "$i" = 2 ] && server restart >/dev/null
    [ "$i" = 4 ] && server stop >/dev/null && server restart >/dev/null
    echo
  done
  echo n
} | "$cli" --simulate restart.hex --workdir "$demo" --journal "$work/restart/journal.csv" \
  --journal-database "$bench" program "$(file_of restart)" --yes --repeat \
  >/dev/null 2>restart.err ||
  fail "the series: $(cat restart.err)"
[ "$(records restart)" = 7 ] || fail "series: $(records restart) radios"
all_sent restart
[ ! -s restart/journal-outbox.txt ] || fail "the outbox is not empty: $(cat restart.err)"
grep -q "общий журнал снова доступен" restart.err || fail "not told the server is back: $(cat restart.err)"

echo "== a server that hangs: a run is held 2 s at most, the record waits and is sent later"
run frozen "$bench" >/dev/null 2>&1 # the connection's files are in place
server freeze
start=$(date +%s%N)
run frozen "$bench" >/dev/null 2>frozen.err || fail "the run failed: $(cat frozen.err)"
ms=$(ms_since "$start")
server thaw
[ "$ms" -lt "$held_ms" ] || fail "the run waited $ms ms for a hung server"
grep -q "записей в очереди" frozen.err || fail "nothing said: $(cat frozen.err)"
"$cli" --journal "$work/frozen/journal.csv" --journal-database "$bench" journal sync >/dev/null
all_sent frozen
echo "ok    $ms ms"

echo "== bytes that are not UTF-8, a line a full disk cut, a record the server refuses"
odd=$(printf '%s/\xff\xfe taxi.prg' "$(dirname "$(file_of odd)")")
cp taxi.prg "$odd"
"$cli" --simulate odd.hex --workdir "$demo" --journal "$work/odd/journal.csv" \
  --journal-database "$bench" write-frequencies "$odd" --yes >/dev/null 2>odd.err ||
  fail "run: $(cat odd.err)"
[ "$(psql -c "SELECT count(*) FROM zekt_journal WHERE config_file LIKE '%\\\\xFF\\\\xFE taxi.prg'")" = 1 ] ||
  fail "the name with bad bytes: $(cat odd.err)"
server stop
run odd "$bench" >/dev/null 2>&1
good=$(head -1 odd/journal-outbox.txt)
printf '%s' "${good:0:40}" >>odd/journal-outbox.txt # cut by a full disk
run odd "$bench" >/dev/null 2>&1
# A record whose seconds are no number: the server refuses it.
echo "$good" | sed 's/^[^;]*;/bench\/bad-seconds;/; s/;[0-9]*\.[0-9];\([^;]*;[^;]*;[^;]*;[^;]*;[^;]*\)$/;many;\1/' \
  >>odd/journal-outbox.txt
server restart
"$cli" --journal "$work/odd/journal.csv" --journal-database "$bench" journal sync >odd.out 2>odd.err &&
  fail "sync with a refused record succeeded"
grep -q "Отправлено в общий журнал: 4, ждут в очереди: 0" odd.out || fail "sync: $(cat odd.out)"
grep -q "не принял записей: 1" odd.err || fail "$(cat odd.err)" # the cut line went aside before
[ "$(grep -c . odd/journal-outbox-refused.txt)" = 2 ] || fail "refused: $(cat odd/journal-outbox-refused.txt)"
grep -q "bench/bad-seconds" odd/journal-outbox-refused.txt || fail "the refused record"
grep -q "строка очереди не читается" odd/journal-outbox-refused.txt || fail "the cut line"
all_sent odd

echo "== an outbox that takes nothing: the records go from memory"
mkdir -p held/journal-outbox.txt # a folder where the queue's file should be
run held "$bench" >held.out 2>held.err || fail "held: $(cat held.err)"
grep -q "запись не поставлена в очередь общего журнала" held.err || fail "held: $(cat held.err)"
all_sent held

echo "== looking runs up: each filter finds what the table holds"
# Three runs of another bench on a day of their own.
psql -c "INSERT INTO zekt_journal SELECT 'b/' || id, timestamptz '2026-01-15 10:00+00', program,
  command, 'failed', message, config_file, config_file_sha256, config_sha256, firmware_file,
  firmware_sha256, version, seconds, 'SIMB', latency, 'bench-b', operator, NULL
  FROM zekt_journal LIMIT 3"
look() { TZ=UTC "$cli" --journal-database "$uri&user=reader" journal "$@"; }
taxi=$(sha256sum taxi.prg | cut -d' ' -f1)
taxi_config=$(sed -n 2p russian/journal.csv | cut -d';' -f8)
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
--config taxi.prg|config_sha256 = '$taxi_config' OR config_file_sha256 = '$taxi'
EOF
# Bounded: the first N of all, paged from the server; a control character
# in a field never reaches the terminal raw.
total=$(psql -c "SELECT count(*) FROM zekt_journal")
look --limit 7 >limited.out
[ "$(grep -c "^b/\|^bench/\|^[^ ]*/20" limited.out)" = 7 ] || fail "--limit 7: $(cat limited.out)"
grep -q "Найдено записей: $total; показаны первые 7 из $total" limited.out || fail "$(tail -1 limited.out)"
[ "$(look --csv --limit 0 | tail -n +2 | wc -l)" = "$total" ] || fail "--limit 0"
psql -c "UPDATE zekt_journal SET message = E'\\033]0;title\\007' WHERE id LIKE 'b/%'"
look --bench bench-b | grep -c '\\x1B\]0;title\\x07' >/dev/null || fail "control characters: $(look --bench bench-b | cat -v)"
look --bench bench-b | grep -c $'\033' >/dev/null && fail "an escape reached the terminal"
# The text \xFF and the byte 0xFF in a file's name stay apart, on the server
# and in a lookup; a row of 1.1.0 (no text_escaping) is read as it meant it.
literal="$(dirname "$(file_of odd)")/\\xFF taxi.prg"
cp taxi.prg "$literal"
"$cli" --simulate odd.hex --workdir "$demo" --journal "$work/odd/journal.csv" \
  --journal-database "$bench" write-frequencies "$literal" --yes >/dev/null 2>&1 || fail "the \\xFF run"
look --csv --limit 0 >spelled.csv
[ "$(grep -cF '/\\xFF taxi.prg;' spelled.csv)" = 1 ] || fail "the text \\xFF: $(grep -F 'taxi.prg;' spelled.csv)"
[ "$(grep -cF '/\xFF\xFE taxi.prg;' spelled.csv)" = 1 ] || fail "the byte 0xFF: $(grep -F 'taxi.prg;' spelled.csv)"
psql -c "UPDATE zekt_journal SET config_file = '/w/\\xFF old.prg' WHERE id LIKE 'b/%'"
[ "$(look --bench bench-b --csv | grep -cF ';/w/\xFF old.prg;')" = 3 ] || fail "rows of 1.1.0"
# A record keeps the day it was made on where it was made: a summer night
# at +04:00 is 1 July at a bench at +03:00, but 2 July where it was made.
psql -c "INSERT INTO zekt_journal SELECT 'summer', timestamptz '2026-07-01 20:30+00', program,
  command, result, message, config_file, config_file_sha256, config_sha256, firmware_file,
  firmware_sha256, version, seconds, unit, latency, 'bench-s', operator, NULL, 'Europe/Samara',
  '2026-07-02T00:30:00+04:00' FROM zekt_journal LIMIT 1"
summer() { TZ=Europe/Moscow "$cli" --journal-database "$uri&user=reader" journal --bench bench-s "$@"; }
summer --since 2026-07-02 --until 2026-07-02 | grep -c "^summer  *2026-07-02T00:30:00+04:00 " >/dev/null ||
  fail "the summer record by its own day: $(summer --since 2026-07-02)"
summer --until 2026-07-01 | grep -c "Найдено записей: 0" >/dev/null || fail "the summer record on the wrong day"
TZ=Europe/Moscow "$cli" --journal-database "$uri&user=reader" journal show summer |
  grep -q "^Пояс времени  *Europe/Samara$" || fail "the zone"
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
# By what the file programs, not its bytes: the read and the backup of the
# radio it went into are found too.
look --config taxi.prg --csv >by-config.csv
grep -q ";read;ok;" by-config.csv || fail "the read by its configuration"
grep -q ";backup;ok;" by-config.csv || fail "the backup by its configuration"

echo "== radio numbers: a series' history, from the shared journal as from the local one"
printf 'N-1\n\nN-2\n\nN-1\nn\n' | "$cli" --simulate numbered.hex --workdir "$demo" \
  --journal "$work/numbered/journal.csv" --journal-database "$bench" --radio-number ask \
  program "$(file_of numbered)" --repeat --yes >/dev/null 2>numbered.err || fail "$(cat numbered.err)"
look radio N-1 >shared-history.txt || fail "history: $(cat shared-history.txt)"
TZ=UTC "$cli" --journal "$work/numbered/journal.csv" journal radio N-1 >local-history.txt
grep -q "^Радиостанция N-1: работ 2$" shared-history.txt || fail "$(cat shared-history.txt)"
# The same rows, whichever journal: the place is the bench's name in both.
diff shared-history.txt local-history.txt || fail "the shared and the local history differ"
[ "$(look --radio N-2 --csv | grep -c ';program;ok;')" = 1 ] || fail "--radio N-2"

echo "== the workshop report: its numbers are the journal's, counted here; its charts drawn"
# A week of three benches and four units, made on the server, in a period
# no other case touches.
psql -c "INSERT INTO zekt_journal (id, time, program, command, result, message, config_file,
  config_file_sha256, config_sha256, firmware_file, firmware_sha256, version, seconds, unit,
  latency, bench, operator, zone, local_time, radio)
  SELECT 'report/' || n, t, 'zekt-cli', CASE WHEN n % 5 = 0 THEN 'read' ELSE 'program' END,
    CASE WHEN n % 11 = 0 OR (n % 4 = 3 AND n % 3 = 0) THEN 'failed'
         WHEN n % 13 = 0 THEN 'cancelled' ELSE 'ok' END, '', '/w/plan' || n % 2 || '.prg', '',
    'plan' || n % 2, '', '', '6.1.1', 1.5, 'U' || n % 4, 'default', 'bench-' || n % 3, 'op',
    'Europe/Moscow', to_char(t AT TIME ZONE 'Europe/Moscow', 'YYYY-MM-DD\"T\"HH24:MI:SS+03:00'),
    'RAD-' || n % 250
  FROM generate_series(1, 600) AS n,
    LATERAL (SELECT timestamptz '2026-03-01 09:00+03' + (n % 7) * interval '1 day'
                    + (n % 50) * interval '1 minute' AS t) AS at"
week=(--since 2026-03-01 --until 2026-03-07)
look report "${week[@]}" --html report.html >report.out 2>&1 || fail "report: $(cat report.out)"
look "${week[@]}" --csv --limit 0 >week.csv
# By hand: id;bench;operator;time;program;command;result;...;unit (16th).
[ "$(tail -n +2 week.csv | grep -c .)" = 600 ] || fail "the week's runs: $(grep -c . week.csv)"
grep -q "Работ: <b>600</b>" report.html || fail "the total"
expected=$(tail -n +2 week.csv | awk -F';' '{ n[$2]++ } END { for (b in n) print b, n[b] }' | sort |
  awk '{ printf "<td>%s</td>", $2 }')
grep -qF "<tr class=\"total\"><td>Всего</td>$expected<td>600</td></tr>" report.html ||
  fail "the benches' totals: $expected"
while read -r unit runs failed; do
  grep -qE "<tr( class=\"out\")?><td>$unit</td><td>$runs</td><td>$failed</td>" report.html ||
    fail "unit $unit: $runs runs, $failed failed"
done < <(tail -n +2 week.csv | awk -F';' '{ r[$16]++; if ($7 == "failed") f[$16]++ }
  END { for (u in r) print u, r[u], f[u] + 0 }')
twice=$(tail -n +2 week.csv | awk -F';' '$6 == "program" && $7 == "ok" { n[$18]++ }
  END { for (r in n) if (n[r] > 1) c++; print c + 0 }')
grep -q "запрограммированных больше одного раза: $twice\." report.html || fail "reprogrammed: $twice"
# The unit failing most, and only it, stands out (its failures are twice the others').
[ "$(grep -c '<tr class="out">' report.html)" = 1 ] || fail "marked units"
if command -v chromium >/dev/null; then
  HOME="$work" timeout 120 chromium --headless=new --no-sandbox --disable-gpu \
    --enable-logging=stderr --v=0 --window-size=1100,1800 --screenshot="$work/report.png" \
    "file://$work/report.html" >/dev/null 2>browser.err || fail "chromium: $(tail -3 browser.err)"
  ! grep ':CONSOLE' browser.err || fail "the page's console"
  # The first chart's band holds coloured bars; the heading above it is text.
  coloured() { convert "$work/report.png" -crop "$1" -colorspace HSL -channel G -separate +channel \
    -threshold 30% -format '%[fx:mean]' info:; }
  awk -v c="$(coloured 1000x260+0+220)" -v h="$(coloured 1000x150+0+0)" \
    'BEGIN { exit !(c > 0.05 && h < 0.01) }' || fail "no chart drawn (report.png)"
else
  echo "skip  the report in a browser: chromium is not installed (scripts/setup installs it)"
fi

echo "== a table init-db has not yet brought up to date: records still sent, the owner asked for init-db"
psql -c "CREATE DATABASE older"
older="postgresql:///older?host=$pg&port=$port"
"$cli" --journal-database "$older&user=zekt_admin" journal init-db >/dev/null
command psql -X -q -h "$pg" -p "$port" -U zekt_admin older -c "ALTER TABLE zekt_journal DROP COLUMN zone,
  DROP COLUMN local_time, DROP COLUMN radio, DROP COLUMN text_escaping; UPDATE zekt_schema SET version = 2;
  GRANT INSERT, SELECT ON zekt_journal TO bench"
one_radio() { # URI NUMBER: one radio with its number
  "$cli" --simulate older.hex --workdir "$demo" --journal "$work/older/journal.csv" \
    --journal-database "$1" --radio-number "$2" write-frequencies "$(file_of older)" --yes
}
one_radio "$older&user=bench" 77-1 >/dev/null 2>older.err || fail "run: $(cat older.err)"
grep -q "без пояса времени, номера радиостанции и пометки.*init-db" older.err ||
  fail "not asked for init-db: $(cat older.err)"
! grep -q "отклонен" older.err || fail "refused: $(cat older.err)"
"$cli" --journal-database "$older&user=zekt_admin" journal init-db | grep -q "версия 5" || fail "upgrade"
one_radio "$older&user=bench" 77-2 >/dev/null 2>older.err || fail "run: $(cat older.err)"
! grep -q "общий журнал" older.err || fail "$(cat older.err)"
[ "$(command psql -X -At -h "$pg" -p "$port" -U zekt_admin older -c \
  "SELECT count(*), count(zone), string_agg(radio, ',') FROM zekt_journal")" = "2|1|77-2" ] ||
  fail "the older table's rows"

echo "== what the server refuses: one Russian warning each, the run still succeeds"
printf '%s\n' "*:*:*:pwuser:wrong" >"$work/pgpass"
chmod 600 "$work/pgpass"
export PGPASSFILE="$work/pgpass"
# No network here: a name that cannot be found is looked up in a namespace of
# the test's own (skipped where namespaces are not allowed).
isolated=()
if unshare -rn true 2>/dev/null; then
  isolated=(unshare -rn)
fi
psql -c "CREATE DATABASE notable"
# journal sync, the check of a bench, says the same with the server's (or
# libpq's) own words in Russian, and ends with status 5 even with nothing queued.
while IFS='|' read -r name says libpq address; do
  [ "$name" = "no such host" ] && [ ${#isolated[@]} = 0 ] && continue
  start=$(date +%s%N)
  "${isolated[@]}" "$cli" --simulate refused.hex --workdir "$demo" --journal "$work/refused/journal.csv" \
    --journal-database "$address" write-frequencies taxi.prg --yes >/dev/null 2>refused.err ||
    fail "$name: the run failed"
  ms=$(ms_since "$start")
  [ "$(grep -c "журнал" refused.err)" = 1 ] || fail "$name: $(cat refused.err)"
  grep -q "$says" refused.err || fail "$name: $(cat refused.err)"
  [ "$ms" -lt "$held_ms" ] || fail "$name: the run waited $ms ms for the server"
  status=0
  LC_ALL=ru_RU.UTF-8 "${isolated[@]}" "$cli" --journal "$work/sync-$RANDOM/journal.csv" \
    --journal-database "$address" journal sync >sync.out 2>sync.err || status=$?
  [ "$status" = 5 ] || fail "$name: journal sync ended with $status: $(cat sync.out sync.err)"
  grep -q "$says" sync.err && grep -q -- "$libpq" sync.err || fail "$name: journal sync: $(cat sync.err)"
  echo "ok    $name ($ms ms)"
done <<EOF
wrong password|не принимает записи|pwuser|$uri&user=pwuser
no INSERT|нет прав на таблицу|не может добавлять записи|$uri&user=reader
no table|нет таблицы общего журнала|init-db|postgresql:///notable?host=$pg&port=$port&user=bench
no such database|не принимает записи|подключиться к серверу.*nodb|postgresql:///nodb?host=$pg&port=$port&user=bench
bad sslmode|не принимает записи|sslmode|$uri&user=bench&sslmode=sometimes
unknown parameter|не принимает записи|colour|$uri&user=bench&colour=red
no such host|недоступен|host.invalid|postgresql://bench@host.invalid/zekt
nobody listening|недоступен|подключиться к серверу.*TCP-соединения? Записи ждут|postgresql://bench@127.0.0.1:1/zekt
EOF
unset PGPASSFILE

echo "== a name server that never answers: a run ends in 2 s, a lookup gives up in 3 s"
far=postgresql://bench@db.workshop.example/zekt
if run_ms=$("$here/hung-name-server.sh" "$cli" --simulate dns.hex --workdir "$demo" \
  --journal "$work/dns/journal.csv" --journal-database "$far" write-frequencies \
  "$(file_of dns)" --yes 2>/dev/null); then
  lookup_ms=$("$here/hung-name-server.sh" "$cli" --journal-database "$far" journal 2>dns.err)
  [ "$run_ms" -lt "$held_ms" ] || fail "the run waited $run_ms ms for the name server"
  # A lookup gives up after 3 s of its own; the next thing to end it is the name server's 30 s.
  [ "$lookup_ms" -lt 10000 ] || fail "the lookup waited $lookup_ms ms for the name server"
  grep -q "имя сервера не найдено за отведённое время" dns.err || fail "$(cat dns.err)"
  echo "ok    run $run_ms ms, lookup $lookup_ms ms"
else
  echo "skipped here: no namespaces or no python3"
fi

echo "== a table locked longer than a statement may wait: said as busy, not as a setting"
psql -c "BEGIN; LOCK TABLE zekt_journal; SELECT pg_sleep(60); COMMIT" >/dev/null 2>&1 &
locker=$!
locked() { [ "$(psql -c "SELECT count(*) FROM pg_locks WHERE relation = 'zekt_journal'::regclass
  AND mode = 'AccessExclusiveLock' AND granted")" = 1 ]; }
wait_until "the table's lock" locked
run busy "$bench" >/dev/null 2>&1 || fail "a run with the table locked"
status=0
LC_ALL=ru_RU.UTF-8 "$cli" --journal "$work/busy/journal.csv" --journal-database "$bench" journal sync \
  >busy.out 2>busy.err || status=$?
[ "$status" = 5 ] && grep -q "общий журнал занят" busy.err || fail "busy: $status $(cat busy.out busy.err)"
kill "$locker" 2>/dev/null || true
psql -c "SELECT pg_terminate_backend(pid) FROM pg_locks WHERE relation = 'zekt_journal'::regclass
  AND mode = 'AccessExclusiveLock'" >/dev/null
"$cli" --journal "$work/busy/journal.csv" --journal-database "$bench" journal sync >busy.out ||
  fail "after the lock: $(cat busy.out)"
all_sent busy

echo "== the guide's backup and restore, as written: into a fresh database, its grants kept, and over the old one"
as_owner() { "$@" -h "$pg" -p "$port" -U zekt_admin; }
as_owner pg_dump -Fc zekt >zekt.dump
dumped=$(rows)
psql -c "CREATE DATABASE zekt_fresh OWNER zekt_admin"
as_owner pg_restore -d zekt_fresh zekt.dump 2>restore.err || fail "into a fresh database: $(cat restore.err)"
fresh() { command psql -X -q -At -h "$pg" -p "$port" -U zekt_admin zekt_fresh -c "$1"; }
[ "$(fresh "SELECT count(*), count(DISTINCT id) FROM zekt_journal")" = "$dumped" ] || fail "restored rows"
[ "$(fresh "SELECT count(*) FROM zekt_schema")" = 1 ] || fail "zekt_schema: $(fresh "TABLE zekt_schema")"
"$cli" --journal "$work/restored/journal.csv" --journal-database "postgresql:///zekt_fresh?host=$pg&port=$port&user=bench" \
  journal sync >restored.out || fail "a bench on the restored database: $(cat restored.out)"
grep -q "права: запись и чтение" restored.out || fail "the grants: $(cat restored.out)"
psql -c "DELETE FROM zekt_journal WHERE id IN (SELECT id FROM zekt_journal LIMIT 5)"
as_owner pg_restore --clean --if-exists -d zekt zekt.dump 2>restore.err || fail "over the old database: $(cat restore.err)"
[ "$(rows)" = "$dumped" ] || fail "rows after the restore over the old database: $(rows)"
[ "$(psql -c "SELECT count(*) FROM zekt_schema")" = 1 ] || fail "zekt_schema: $(psql -c "TABLE zekt_schema")"

echo "== a password in a settings file others can read is refused, in any spelling"
mkdir -p config/zekt-programmer
while read -r spelling; do
  echo "journal-database = $spelling" >config/zekt-programmer/settings.conf
  chmod 644 config/zekt-programmer/settings.conf
  "$cli" --simulate s.hex --journal "$work/s/journal.csv" test 2>settings.err >/dev/null || true
  grep -q "пароль" settings.err || fail "no refusal of $spelling: $(cat settings.err)"
done <<'EOF'
postgresql://pwuser:secret@localhost/zekt
postgresql://pwuser@localhost/zekt?pass%77ord=secret
postgresql://pwuser@localhost/zekt?%70assword=secret
host=localhost user=pwuser password = secret
EOF
echo "journal-database = $uri&user=bench" >config/zekt-programmer/settings.conf
"$cli" --simulate s.hex --journal "$work/s/journal.csv" test 2>settings.err >/dev/null || true
! grep -q "пароль" settings.err || fail "a URI without a password refused: $(cat settings.err)"
echo "== --journal '' with a database set says that it turns the shared journal off too"
"$cli" --simulate s.hex --journal '' --journal-database "$bench" test 2>off.err >/dev/null
grep -q "общий журнал выключен вместе с местным" off.err || fail "$(cat off.err)"
echo "passed"
