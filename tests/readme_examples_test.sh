#!/usr/bin/env bash
# Runs the README's shell examples (its ```sh blocks, in order, in one
# shell) as a new user would: in a copy of the clone, with a home of their
# own, the build command left out for the build already made. They must
# all succeed, leave in the clone nothing but the build directory, and
# leave in the home the files they say they write.
# Usage: readme_examples_test.sh <build dir> <source dir>
set -u
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
command -v sqlite3 >/dev/null || { echo "sqlite3 is not installed"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrix-readme.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The clone as committed: the source tree without its build directories.
mkdir "$work/clone" "$work/home"
tar -C "$source" --exclude='./build*' --exclude=./.git -cf - . |
  tar -C "$work/clone" -xf -
ln -s "$build" "$work/clone/build"
snapshot() {
  (cd "$work/clone" && find . -path ./build -prune -o -print0 | LC_ALL=C sort -z |
    xargs -0 -r md5sum 2>/dev/null; find . -path ./build -prune -o -print | LC_ALL=C sort)
}
before=$(snapshot)

# The examples, the build line left out.
awk '/^```sh$/ { inside = 1; next }
     /^```/ { inside = 0; next }
     inside && !/^cmake / { print }' "$source/README.md" >"$work/examples.sh"
[ -s "$work/examples.sh" ] || fail "the README has no shell examples"
(cd "$work/clone" && env -u TAPE HOME="$work/home" bash -e "$work/examples.sh" \
  </dev/null >"$work/out.txt" 2>&1) ||
  fail "the README's examples failed: $(tail -n 20 "$work/out.txt")"

after=$(snapshot)
[ "$before" = "$after" ] ||
  fail "the examples changed the clone: $(diff <(echo "$before") <(echo "$after") | head -n 20)"
left=$(cd "$work/home" && find . | LC_ALL=C sort)
expected=".
./kestrix-tapes
./kestrix-tapes/MINE.FIL
./kestrix-tapes/MINE.HED
./kestrix-tapes/SAMPLE.FIL
./kestrix-tapes/SAMPLE.HED
./kestrix-tapes/TAPE1.FIL
./kestrix-tapes/TAPE1.HED
./kestrix-tapes/TAPE2.FIL
./kestrix-tapes/TAPE2.HED
./kestrix-tapes/WEEKLY.FIL
./kestrix-tapes/WEEKLY.HED
./kestrix-tapes/mine.tap
./kestrix-tapes/mine.tap.lock
./kestrix-tapes/shelf.db
./kestrix-tapes/weekly
./kestrix-tapes/weekly/T.1
./kestrix-tapes/weekly/T.2
./kestrix-tapes/weekly/T.3
./kestrix-tapes/weekly/Tape.index"
[ "$left" = "$expected" ] || fail "the examples left in the home:
$left"

# What the README says the two questions answer.
out=$(tr -d '\r' <"$work/out.txt")
for answer in "TAPE1|1|" "TAPE1|2|" "TAPE1|5|" "TAPE2|5|"; do
  grep -q "^$answer.*" <<<"$out" || fail "no PLANS.DBF on $answer"
done
removed=$(grep -c '^removed|' <<<"$out")
[ "$removed" = 246 ] || fail "$removed files removed from TAPE1 to TAPE2, not 246"
[ "$(wc -l <"$work/home/kestrix-tapes/SAMPLE.FIL")" = 423 ] ||
  fail "SAMPLE.FIL does not hold 423 records"

[ "$failures" -eq 0 ] || exit 1
echo "the README's examples run as written"
