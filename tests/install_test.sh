#!/usr/bin/env bash
# Installs into a scratch prefix and packages with cpack: the manual pages
# render without warnings, the package holds the two programs and the two
# pages, and the installed kestrix writes the same catalogue of the sample
# tape as the build tree's.
# Usage: install_test.sh <build dir> <source dir>
set -u
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrix-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

for page in kestrix.1 Tape.1; do
  warnings=$(groff -man -ww -z "$source/man/$page" 2>&1)
  [ -z "$warnings" ] || fail "$page: $warnings"
done

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install"
for file in bin/kestrix bin/Tape share/man/man1/kestrix.1 share/man/man1/Tape.1; do
  [ -e "$prefix/$file" ] || fail "not installed: $file"
done
MANWIDTH=80 man -l "$prefix/share/man/man1/kestrix.1" 2>/dev/null | grep -q "catalogue a backup tape" ||
  fail "installed page does not read"

catalogue() {
  local bin=$1 dir=$2
  mkdir -p "$dir"
  (cd "$dir" && PATH="$bin:/usr/bin:/bin" TAPE="$source/sample/SAMPLE.TAP" \
     "$bin/kestrix" SAMPLE "/D'" </dev/null >screen.txt)
}
catalogue "$build/bin" "$work/built" || fail "build tree run"
catalogue "$prefix/bin" "$work/installed" || fail "installed run"
cmp -s "$work/built/SAMPLE.FIL" "$work/installed/SAMPLE.FIL" || fail "catalogues differ"
cmp -s "$work/built/SAMPLE.HED" "$work/installed/SAMPLE.HED" || fail "headers differ"
[ -s "$work/installed/SAMPLE.FIL" ] || fail "empty catalogue"

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null) ||
  fail "cpack"
deb=$(ls "$work"/package/*.deb 2>/dev/null | head -n 1)
if [ -n "$deb" ]; then
  contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
  for file in ./usr/bin/kestrix ./usr/bin/Tape ./usr/share/man/man1/kestrix.1 \
    ./usr/share/man/man1/Tape.1; do
    printf '%s\n' "$contents" | grep -qxF -- "$file" || fail "package lacks $file"
  done
  fields=$(dpkg-deb -f "$deb" Package Section Maintainer Depends Description)
  printf '%s\n' "$fields" | grep -q '^Package: kestrix$' || fail "package name: $fields"
  printf '%s\n' "$fields" | grep -q '^Section: utils$' || fail "section: $fields"
  printf '%s\n' "$fields" | grep -q '^Depends: .*libc6' || fail "depends: $fields"
  printf '%s\n' "$fields" | grep -q '^Depends: .*libstdc++6' || fail "depends: $fields"
else
  fail "no package built"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "install checks passed"
