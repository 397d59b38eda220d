#!/usr/bin/env bash
# Makes the Windows zip and checks what is in it: exactly the two programs,
# the README for Windows, the licence, the manual pages as text, the sample
# tape and the database schema, every text file with CR LF line ends; that
# the programs in it run by themselves (no DLLs beside them), under Wine,
# and say the package's version; and that they catalogue the zip's sample
# tape as the build's programs catalogue the source's.
# Usage: windows_package_test.sh <build dir> <package version>
set -u
build=$(cd "$1" && pwd)
version=$2
command -v wine >/dev/null || { echo "wine is not installed"; exit 77; }
source=$(cd "$(dirname "$0")/.." && pwd)
wine_run=$source/scripts/wine-run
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
$folder/README.txt
$folder/SAMPLE.TAP
$folder/Tape.exe
$folder/Tape.txt
$folder/catalogue.sql
$folder/kestrix.exe
$folder/kestrix.txt"
listed=$(cmake -E tar tf "$work/$zip" | LC_ALL=C sort)
[ "$listed" = "$expected" ] || fail "the zip holds: $listed"

(cd "$work" && cmake -E tar xf "$zip")
version_line=$("$wine_run" "$work/$folder/kestrix.exe" --version </dev/null | tr -d '\r' | head -n 1)
[ "$version_line" = "kestrix $version" ] ||
  fail "kestrix.exe --version from the zip said: $version_line"
usage=$("$wine_run" "$work/$folder/Tape.exe" </dev/null 2>&1 | tr -d '\r' | head -n 1)
[ "$usage" = "usage: Tape Search <pattern> [/p] [/s] /v=<n>" ] ||
  fail "Tape.exe from the zip said: $usage"
grep -q "^NAME" "$work/$folder/kestrix.txt" || fail "kestrix.txt is no manual page"
for text in README.txt LICENSE.txt kestrix.txt Tape.txt SAMPLE.TAP catalogue.sql; do
  lines=$(wc -l <"$work/$folder/$text")
  ends=$(grep -c $'\r$' "$work/$folder/$text")
  [ "$lines" -gt 0 ] && [ "$ends" = "$lines" ] ||
    fail "$text: $ends of its $lines lines end with CR LF"
  [ "$(tail -c 2 "$work/$folder/$text" | od -An -tx1 | tr -d ' \n')" = 0d0a ] ||
    fail "$text does not end with CR LF"
done
# The manual pages say what holds on Windows, nothing of Linux's own.
for page in kestrix.txt Tape.txt; do
  linux_words=$(grep -n -E 'SIG[A-Z]+|128 ?\+|terminfo|Ctrl-Z|(^|[^a-z])fg([^a-z]|$)|LC_ALL|/usr/share|export |\$HOME|\$PWD|~/' \
    "$work/$folder/$page")
  [ -z "$linux_words" ] || fail "$page speaks of Linux: $linux_words"
done
for words in "kestrix: Tape: not found beside kestrix.exe or on PATH (error 5 at line 150)" \
  "0xC000013A" "C:\\catalogues> set TAPE=C:\\tapes\\march.tap" "out\\MINE.FIL"; do
  tr -d '\r' <"$work/$folder/kestrix.txt" | grep -qF "$words" ||
    fail "kestrix.txt does not say: $words"
done
tr -d '\r' <"$work/$folder/Tape.txt" | grep -qF 'C:\work> set TAPE=C:\work\listings' ||
  fail "Tape.txt does not say: set TAPE=C:\work\listings"
grep -q "^Kestrix $version for Windows" "$work/$folder/README.txt" ||
  fail "README.txt is not the Windows one: $(head -n 1 "$work/$folder/README.txt")"
grep -q "build/bin\|scripts/" "$work/$folder/README.txt" &&
  fail "README.txt speaks of the sources: $(grep -n "build/bin\|scripts/" "$work/$folder/README.txt")"
cmp -s <(tr -d '\r' <"$work/$folder/SAMPLE.TAP") "$source/sample/SAMPLE.TAP" ||
  fail "SAMPLE.TAP is not the sample tape"

# The zip's programs on the zip's tape, the build's on the source's: the
# same catalogue.
catalogue() {
  local bin=$1 tape=$2 dir=$3
  mkdir -p "$dir"
  local windows_bin windows_tape
  windows_bin=$("$wine_run" winepath.exe -w "$bin" 2>/dev/null | tr -d '\r')
  windows_tape=$("$wine_run" winepath.exe -w "$tape" 2>/dev/null | tr -d '\r')
  (cd "$dir" && WINEPATH="$windows_bin" TAPE="$windows_tape" \
     "$wine_run" "$bin/kestrix.exe" SAMPLE /S </dev/null >screen.txt 2>&1) ||
    fail "kestrix.exe in $bin ended with status $?"
}
catalogue "$work/$folder" "$work/$folder/SAMPLE.TAP" "$work/from-zip"
catalogue "$build/bin" "$source/sample/SAMPLE.TAP" "$work/from-build"
[ -s "$work/from-build/SAMPLE.FIL" ] || fail "the build's kestrix.exe wrote no catalogue"
for file in SAMPLE.FIL SAMPLE.HED; do
  cmp -s "$work/from-zip/$file" "$work/from-build/$file" ||
    fail "$file from the zip's sample tape differs from the build's"
done
[ "$failures" -eq 0 ] || exit 1
echo "the zip holds what it should"
