#!/usr/bin/env bash
# A FIFO where kestrix.exe must write T.FIL, T.HED or a listing, under
# Wine: the run neither hangs nor writes to it, reports error 75 in the
# step's group and leaves the FIFO where it was.
# Usage: windows_in_the_way_test.sh <Windows bin dir>
set -u
windows_bin=$(cd "$1" && pwd)
command -v wine >/dev/null || { echo "wine is not installed"; exit 77; }
wine_run=$(cd "$(dirname "$0")/../../scripts" && pwd)/wine-run
export WINEDEBUG=-all
windows_path=$("$wine_run" winepath.exe -w "$windows_bin" 2>/dev/null | tr -d '\r')

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrix-in-the-way.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

printf 'VOLUME\nTITLE One\nFILE A.DAT 1 03-10-93 06:00 PM\n' >"$work/tape.img"
# The FIFO's name, the group, the files left beside it (with their sizes).
cases=("T.FIL 100 " "T.HED 100 T.FIL:0" "T.1 150 T.FIL:0 T.HED:0")
for c in "${cases[@]}"; do
  read -r name group left <<<"$c"
  dir=$work/$name
  mkdir "$dir"
  mkfifo "$dir/$name"
  # A run that hangs is ended after a while, and fails.
  (cd "$dir" && WINEPATH="$windows_path" TAPE=..\\tape.img timeout 60 \
     "$wine_run" "$windows_bin/kestrix.exe" T >../run.out 2>../run.err </dev/null
   echo $? >../run.status)
  [ "$(cat "$work/run.status")" = 1 ] ||
    fail "$name: exit status $(cat "$work/run.status"), not 1"
  expected="kestrix: $name: error 75 (Path/File access error) at line $group"$'\r'
  [ "$(cat "$work/run.err")" = "$expected" ] ||
    fail "$name: standard error says $(cat "$work/run.err")"
  [ -p "$dir/$name" ] || fail "$name: the FIFO is gone"
  found=$(cd "$dir" && for f in $(ls | grep -vx "$name"); do
            printf '%s:%s ' "$f" "$(stat -c %s "$f")"
          done)
  [ "${found% }" = "$left" ] || fail "$name: left ${found:-nothing} beside it"
done
[ "$failures" -eq 0 ] || exit 1
echo "each FIFO in the way reported and left alone"
