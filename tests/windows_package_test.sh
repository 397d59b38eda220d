#!/usr/bin/env bash
# Makes the Windows zip and checks what is in it: exactly the two programs,
# the README, the licence and the manual pages as text; and that the
# programs in it run by themselves (no DLLs beside them), under Wine.
# Usage: windows_package_test.sh <build dir> <package version>
set -u
build=$(cd "$1" && pwd)
version=$2
command -v wine >/dev/null || { echo "wine is not installed"; exit 77; }
wine_run=$(cd "$(dirname "$0")/../scripts" && pwd)/wine-run
export WINEDEBUG=-all
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrix-zip.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

zip="kestrix-$version-win64.zip"
(cd "$build" && cpack -G ZIP -B "$work" >/dev/null) || { echo "cpack failed"; exit 1; }
[ -f "$work/$zip" ] || { echo "no $zip"; exit 1; }
folder="kestrix-$version-win64"
expected="$folder/LICENSE.txt
$folder/README.md
$folder/Tape.exe
$folder/Tape.txt
$folder/kestrix.exe
$folder/kestrix.txt"
listed=$(cmake -E tar tf "$work/$zip" | LC_ALL=C sort)
[ "$listed" = "$expected" ] || fail "the zip holds: $listed"

(cd "$work" && cmake -E tar xf "$zip")
version_line=$("$wine_run" "$work/$folder/kestrix.exe" --version </dev/null | tr -d '\r' | head -n 1)
case $version_line in
  "kestrix "*) ;;
  *) fail "kestrix.exe --version from the zip said: $version_line" ;;
esac
usage=$("$wine_run" "$work/$folder/Tape.exe" </dev/null 2>&1 | tr -d '\r' | head -n 1)
[ "$usage" = "usage: Tape Search <pattern> [/p] [/s] /v=<n>" ] ||
  fail "Tape.exe from the zip said: $usage"
grep -q "^NAME" "$work/$folder/kestrix.txt" || fail "kestrix.txt is no manual page"
grep -q $'\r$' "$work/$folder/kestrix.txt" || fail "kestrix.txt has no CR LF line ends"
[ "$failures" -eq 0 ] || exit 1
echo "the zip holds what it should"
