#!/usr/bin/env bash
# A shelf of two tapes in one SQLite database, loaded as the README shows
# with the schema kestrix ships: the /C files of a plain run, of a run with
# /S and of one with /M land in the same two tables with typed columns; a
# tape loaded again replaces all it held; a file imported into the wrong
# view changes nothing; and the README's two questions, which tape holds a
# file and what changed between two tapes, answer.
# Usage: shelf_database_test.sh <bin dir> <schema>
set -u
bin=$(cd "$1" && pwd)
schema=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
command -v sqlite3 >/dev/null || { echo "sqlite3 is not installed"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrix-shelf.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
expect() {
  local what=$1 got=$2 expected=$3
  [ "$got" = "$expected" ] || fail "$what:
$got
instead of:
$expected"
}

cat >TAPE1.TAP <<'TAPE'
VOLUME
INFO Monday full
SERIAL 1A2B-3C4D
CREATED 03-14-94 06:00 PM
BY CMS 2.0
TITLE Office, "full"
FILE COMMAND.COM 47845 03-10-93 06:00 AM
DIR \ACCOUNTS
FILE PLANS.DBF 8317 04-27-93 04:48 AM
FILE LEDGER.DBF 2500000 01-02-94 09:00 AM
FILE OLD.TXT 12 05-05-92 10:00 AM
VOLUME
INFO Tuesday inc
CREATED 03-15-94 06:05 PM
BY CMS 2.0
TITLE Letters
DIR \LETTERS
FILE PLANS.DBF 31750 04-19-93 11:44 PM
TAPE
cat >TAPE2.TAP <<'TAPE'
VOLUME
INFO Friday full
CREATED 04-01-94 07:45 AM
BY CMS 2.0
TITLE Office, full again
FILE COMMAND.COM 47845 03-10-93 06:00 AM
DIR \ACCOUNTS
FILE PLANS.DBF 9001 03-30-94 05:00 PM
FILE LEDGER.DBF 2500000 01-02-94 09:00 AM
FILE BUDGET.WK1 1200000 03-31-94 08:00 AM
FILE README 925 03-31-94 08:01 AM
TAPE
catalogue() {
  local image=$1
  shift
  PATH="$bin:$PATH" TAPE="$work/$image" kestrix "$@" </dev/null >/dev/null ||
    fail "kestrix $*"
}
query() { sqlite3 shelf.db "$@" 2>&1; }

# The loads, as the README shows them.
catalogue TAPE1.TAP TAPE1 /C
sqlite3 shelf.db ".read $schema" \
  ".import --csv --skip 1 TAPE1.HED volume_records" \
  ".import --csv --skip 1 TAPE1.FIL file_records" || fail "loading TAPE1"
catalogue TAPE2.TAP TAPE2 /C /S
sqlite3 shelf.db ".read $schema" \
  ".import --csv --skip 1 TAPE2.HED volume_records" \
  ".import --csv --skip 1 TAPE2.FIL split_file_records" || fail "loading TAPE2"

expect "the volumes" "$(query "SELECT * FROM volumes ORDER BY tape, volume")" \
'TAPE1|1|Monday full|1A2B-3C4D|1994-03-14|18:00|CMS 2.0|Office, "full"
TAPE1|2|Tuesday inc||1994-03-15|18:05|CMS 2.0|Letters
TAPE2|1|Friday full||1994-04-01|07:45|CMS 2.0|Office, full again'
expect "the files" "$(query "SELECT * FROM files ORDER BY tape, volume, directory, name")" \
'TAPE1|1|\|COMMAND.COM||1993-03-10|06:00|47845|COMMAND.COM
TAPE1|1|\ACCOUNTS|LEDGER.DBF||1994-01-02|09:00|2500000|LEDGER.DBF
TAPE1|1|\ACCOUNTS|OLD.TXT||1992-05-05|10:00|12|OLD.TXT
TAPE1|1|\ACCOUNTS|PLANS.DBF||1993-04-27|04:48|8317|PLANS.DBF
TAPE1|2|\LETTERS|PLANS.DBF||1993-04-19|23:44|31750|PLANS.DBF
TAPE2|1|\|COMMAND|COM|1993-03-10|06:00|47845|COMMAND.COM
TAPE2|1|\ACCOUNTS|BUDGET|WK1|1994-03-31|08:00|1200000|BUDGET.WK1
TAPE2|1|\ACCOUNTS|LEDGER|DBF|1994-01-02|09:00|2500000|LEDGER.DBF
TAPE2|1|\ACCOUNTS|PLANS|DBF|1994-03-30|17:00|9001|PLANS.DBF
TAPE2|1|\ACCOUNTS|README||1994-03-31|08:01|925|README'
expect "the column types" "$(query "
  SELECT DISTINCT 'files', typeof(volume), typeof(size), typeof(date), typeof(name) FROM files
  UNION ALL
  SELECT DISTINCT 'volumes', typeof(volume), typeof(serial), typeof(created_date), typeof(title)
    FROM volumes WHERE serial <> ''")" \
'files|integer|integer|text|text
volumes|integer|text|text|text'
expect "sizes compared as numbers" \
  "$(query "SELECT tape, file_name FROM files WHERE size > 1000000 ORDER BY 1, 2")" \
'TAPE1|LEDGER.DBF
TAPE2|BUDGET.WK1
TAPE2|LEDGER.DBF'

# The README's questions.
expect "which tape holds PLANS.DBF" "$(sqlite3 shelf.db "
  SELECT tape, volume, title, directory FROM files JOIN volumes USING (tape, volume)
  WHERE file_name = 'PLANS.DBF' ORDER BY tape, volume")" \
'TAPE1|1|Office, "full"|\ACCOUNTS
TAPE1|2|Letters|\LETTERS
TAPE2|1|Office, full again|\ACCOUNTS'
expect "what changed from TAPE1 to TAPE2" "$(sqlite3 shelf.db "
  WITH was AS (SELECT DISTINCT directory, file_name, date, time, size FROM files WHERE tape = 'TAPE1'),
       now AS (SELECT DISTINCT directory, file_name, date, time, size FROM files WHERE tape = 'TAPE2')
  SELECT CASE WHEN EXISTS (SELECT 1 FROM was WHERE was.directory = n.directory
                             AND was.file_name = n.file_name)
              THEN 'changed' ELSE 'added' END, *
    FROM (SELECT * FROM now EXCEPT SELECT * FROM was) AS n
  UNION ALL
  SELECT 'removed', * FROM was WHERE NOT EXISTS (SELECT 1 FROM now
    WHERE now.directory = was.directory AND now.file_name = was.file_name)
  ORDER BY 2, 3")" \
'added|\ACCOUNTS|BUDGET.WK1|1994-03-31|08:00|1200000
removed|\ACCOUNTS|OLD.TXT|1992-05-05|10:00|12
changed|\ACCOUNTS|PLANS.DBF|1994-03-30|17:00|9001
added|\ACCOUNTS|README|1994-03-31|08:01|925
removed|\LETTERS|PLANS.DBF|1993-04-19|23:44|31750'

# TAPE1 catalogued again, its second volume and OLD.TXT gone, with /M: its
# rows are replaced, TAPE2's stay. Loading the same files twice changes
# nothing.
head -n 10 TAPE1.TAP >TAPE1B.TAP
catalogue TAPE1B.TAP TAPE1 /C /M
for load in 1 2; do
  sqlite3 shelf.db ".read $schema" \
    ".import --csv --skip 1 TAPE1.FIL merged_file_records" || fail "reloading TAPE1 ($load)"
  expect "the volumes after reload $load" "$(query "SELECT tape, volume, title FROM volumes ORDER BY 1, 2")" \
'TAPE1|1|Office, "full"
TAPE2|1|Office, full again'
  expect "the files after reload $load" "$(query "SELECT tape, volume, directory, file_name, size FROM files ORDER BY 1, 2, 3, 4")" \
'TAPE1|1|\|COMMAND.COM|47845
TAPE1|1|\ACCOUNTS|LEDGER.DBF|2500000
TAPE1|1|\ACCOUNTS|PLANS.DBF|8317
TAPE2|1|\|COMMAND.COM|47845
TAPE2|1|\ACCOUNTS|BUDGET.WK1|1200000
TAPE2|1|\ACCOUNTS|LEDGER.DBF|2500000
TAPE2|1|\ACCOUNTS|PLANS.DBF|9001
TAPE2|1|\ACCOUNTS|README|925'
done

# /M with /S: the split names, in the same tables.
catalogue TAPE2.TAP TAPE2 /C /M /S
sqlite3 shelf.db ".read $schema" \
  ".import --csv --skip 1 TAPE2.FIL merged_split_file_records" || fail "reloading TAPE2"
expect "TAPE2 from /M /S" "$(query "SELECT * FROM files JOIN volumes USING (tape, volume) WHERE tape = 'TAPE2' ORDER BY name")" \
'TAPE2|1|\ACCOUNTS|BUDGET|WK1|1994-03-31|08:00|1200000|BUDGET.WK1|Friday full||1994-04-01|07:45|CMS 2.0|Office, full again
TAPE2|1|\|COMMAND|COM|1993-03-10|06:00|47845|COMMAND.COM|Friday full||1994-04-01|07:45|CMS 2.0|Office, full again
TAPE2|1|\ACCOUNTS|LEDGER|DBF|1994-01-02|09:00|2500000|LEDGER.DBF|Friday full||1994-04-01|07:45|CMS 2.0|Office, full again
TAPE2|1|\ACCOUNTS|PLANS|DBF|1994-03-30|17:00|9001|PLANS.DBF|Friday full||1994-04-01|07:45|CMS 2.0|Office, full again
TAPE2|1|\ACCOUNTS|README||1994-03-31|08:01|925|README|Friday full||1994-04-01|07:45|CMS 2.0|Office, full again'

# A file imported into a view it was not written for: every row is
# refused with the message of that view, sqlite3 ends with an error status,
# and the shelf is as it was. (A .FIL written with /M begins with the eight
# fields of its volume: imported into volume_records it gives the very rows
# of its .HED and leaves the files alone, so it is not among these.)
catalogue TAPE2.TAP W /C
catalogue TAPE2.TAP WS /C /S
catalogue TAPE2.TAP WM /C /M
catalogue TAPE2.TAP WMS /C /M /S
views="volume_records file_records split_file_records merged_file_records merged_split_file_records"
owner() {
  case $1 in
    W.HED) echo volume_records ;;
    W.FIL) echo file_records ;;
    WS.FIL) echo split_file_records ;;
    WM.FIL) echo merged_file_records ;;
    WMS.FIL) echo merged_split_file_records ;;
  esac
}
shelf() { query "SELECT * FROM volumes ORDER BY 1, 2; SELECT * FROM files ORDER BY 1, 2, 3, 4, 5"; }
shelf_before=$(shelf)
for file in W.HED W.FIL WS.FIL WM.FIL WMS.FIL; do
  for view in $views; do
    [ "$view" = "$(owner "$file")" ] && continue
    case $file:$view in WM.FIL:volume_records | WMS.FIL:volume_records) continue ;; esac
    records=$(($(wc -l <"$file") - 1))
    sqlite3 shelf.db ".read $schema" \
      ".import --csv --skip 1 $file $view" >/dev/null 2>import.err
    status=$?
    [ "$status" -ne 0 ] || fail "$file into $view: sqlite3 ended with status 0"
    # Where the fields the view sees tell the layout, the message names
    # the view the file belongs in; where they cannot (the first seven or
    # eight fields of a .HED and of a /M file look alike), it lists them.
    case $file:$view in
      W.HED:file_records | W.HED:split_file_records | WM*.FIL:file_records | WM*.FIL:split_file_records)
        message="not a record of $view (a .FIL of kestrix /C$([ $view = split_file_records ] && echo " /S")): a .HED goes into volume_records, a .FIL into file_records, split_file_records (/S), merged_file_records (/M) or merged_split_file_records (/M /S)" ;;
      *) message=", not of $view: import it into $(owner "$file")" ;;
    esac
    refused=$(grep -c "INSERT failed: " import.err)
    right=$(grep -cF -- "$message" import.err)
    [ "$refused" = "$records" ] && [ "$right" = "$records" ] ||
      fail "$file into $view: $right of its $records records refused with
  $message
$(grep "INSERT failed" import.err | head -n 2)"
    expect "the shelf after $file into $view" "$(shelf)" "$shelf_before"
  done
done
expect "the message of a /S file in file_records" \
  "$(sqlite3 shelf.db ".read $schema" ".import --csv --skip 1 WS.FIL file_records" 2>&1 | sed -n 2p)" \
  "WS.FIL:2: INSERT failed: a .FIL of kestrix /C /S, not of file_records: import it into split_file_records"

# The /M file into volume_records: the volumes of its .HED, nothing else.
sqlite3 shelf.db ".read $schema" ".import --csv --skip 1 WM.FIL volume_records" ||
  fail "WM.FIL into volume_records"
expect "volumes from a /M file" "$(query "SELECT * FROM volumes WHERE tape = 'WM'")" \
  'WM|1|Friday full||1994-04-01|07:45|CMS 2.0|Office, full again'
expect "the files after volumes from a /M file" "$(query "SELECT count(*) FROM files WHERE tape = 'WM'")" 0

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "shelf database checks passed"
