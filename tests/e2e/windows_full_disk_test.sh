#!/usr/bin/env bash
# The disk fills (a file-size limit) while kestrix.exe writes the catalogue
# under Wine: the catalogue is cut back to its last whole record and the
# header file written out, byte for byte as the Linux build leaves them.
# Wine reports the limit as a general failure (error 57) where Linux and a
# real full disk give error 61.
# Usage: windows_full_disk_test.sh <Linux bin dir> <Windows bin dir>
set -u
[ -n "$1" ] || { echo "no Linux build to compare with"; exit 77; }
linux_bin=$(cd "$1" && pwd)
windows_bin=$(cd "$2" && pwd)
[ -x "$linux_bin/kestrix" ] || { echo "no Linux build in $linux_bin"; exit 77; }
command -v wine >/dev/null || { echo "wine is not installed"; exit 77; }
wine_run=$(cd "$(dirname "$0")/../../scripts" && pwd)/wine-run
export WINEDEBUG=-all
windows_path=$("$wine_run" winepath.exe -w "$windows_bin" 2>/dev/null | tr -d '\r')

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrix-full-disk.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Six volumes of 40 files: each listing stays well under the limit, the
# catalogue does not.
for v in 1 2 3 4 5 6; do
  printf 'VOLUME\nINFO Set %s\nSERIAL 12-34\nCREATED 03-10-93 06:00 AM\n' "$v"
  printf 'TITLE Volume %s\nDIR \\DATA\n' "$v"
  for f in $(seq 1 40); do
    printf 'FILE FILE%s.DAT %s 03-10-93 06:00 PM\n' "$f" "$((f * 1000))"
  done
done >"$work/tape.img"

limit_blocks=5 # of 1024 bytes
mkdir "$work/full" "$work/linux" "$work/windows"
(cd "$work/full" && PATH="$linux_bin:$PATH" TAPE=../tape.img \
   "$linux_bin/kestrix" T >/dev/null 2>&1)
(cd "$work/linux" && trap '' XFSZ && ulimit -f "$limit_blocks" &&
   PATH="$linux_bin:$PATH" TAPE=../tape.img \
   "$linux_bin/kestrix" T >run.out 2>run.err
 echo $? >run.status)
# Wine itself must not be killed by the limit's signal either.
(cd "$work/windows" && trap '' XFSZ && ulimit -f "$limit_blocks" &&
   WINEPATH="$windows_path" TAPE=..\\tape.img \
   "$wine_run" "$windows_bin/kestrix.exe" T >run.out 2>run.err </dev/null
 echo $? >run.status)

limit=$((limit_blocks * 1024))
full_size=$(stat -c %s "$work/full/T.FIL")
[ "$full_size" -gt "$limit" ] || fail "the catalogue ($full_size bytes) is under the limit"
# Each output file the start of the full one, ending with a whole record.
for run in linux windows; do
  [ "$(cat "$work/$run/run.status")" = 1 ] ||
    fail "$run: exit status $(cat "$work/$run/run.status"), not 1"
  for file in T.FIL T.HED; do
    size=$(stat -c %s "$work/$run/$file" 2>/dev/null || echo 0)
    [ "$size" -gt 0 ] && [ "$size" -le "$limit" ] ||
      fail "$run: $file of $size bytes"
    cmp -s "$work/$run/$file" <(head -c "$size" "$work/full/$file") ||
      fail "$run: $file is not the start of the full one"
    [ "$(tail -c 2 "$work/$run/$file" | od -An -c | tr -d ' ')" = '\r\n' ] ||
      fail "$run: $file ends inside a record"
  done
done
# The same files on both systems, the listing being read included.
files() {
  (cd "$1" && for f in $(ls | grep -v '^run\.'); do
     echo "== $f"
     od -An -c "$f"
   done)
}
[ "$(files "$work/linux")" = "$(files "$work/windows")" ] ||
  fail "the files differ between Linux and Windows"
[ "$(ls "$work/windows" | grep -vc '^run\.')" = 3 ] ||
  fail "Windows left $(ls "$work/windows" | tr '\n' ' ')"
grep -Eq '^Error # (57|61)  Occurred at line  300' "$work/windows/run.out" ||
  fail "Windows: no report of the failed write on the screen"
grep -Eqx 'kestrix: T\.FIL: .* \(error (57|61) at line 300\)'$'\r' "$work/windows/run.err" ||
  fail "Windows: standard error says $(cat "$work/windows/run.err")"
[ "$failures" -eq 0 ] || exit 1
echo "the catalogue cut back to $(stat -c %s "$work/windows/T.FIL") bytes on both systems"
