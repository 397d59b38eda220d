#!/usr/bin/env bash
# Installs into a scratch prefix and packages with cpack: the manual pages
# render without warnings; the install and the two packages hold exactly
# their files, the kestrix package without the stand-in Tape; the package,
# --version, the manual pages and the changelog name one version; packages
# whose dependencies were not computed fail the step and are not left;
# lintian (where it is installed) finds no error and no warning in either
# package; and the installed and the packaged kestrix, each with its Tape,
# write the same catalogue of the sample tape as the build tree's.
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
# The one version, CMake's project(), as the package, --version, the
# manual pages and the changelog give it.
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$version" ] || fail "no package version in CPackConfig.cmake"
# The files (not the directories) under a directory, or in a package.
files_under() { (cd "$1" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort); }
files_in() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | LC_ALL=C sort; }
expect_files() {
  local what=$1 got=$2 expected=$3
  [ "$got" = "$expected" ] || fail "$what holds:
$got
instead of:
$expected"
}

program_files="bin/kestrix
share/doc/kestrix/changelog.gz
share/doc/kestrix/copyright
share/kestrix/catalogue.sql
share/man/man1/kestrix.1.gz"
standin_files="bin/Tape
share/doc/kestrix-tape-standin/changelog.gz
share/doc/kestrix-tape-standin/copyright
share/man/man1/Tape.1.gz"

for page in kestrix.1 Tape.1; do
  warnings=$(groff -man -ww -z "$source/man/$page" 2>&1)
  [ -z "$warnings" ] || fail "$page: $warnings"
done

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install"
expect_files "the install" "$(files_under "$prefix")" \
  "$(printf '%s\n' "$program_files" "$standin_files" | LC_ALL=C sort)"
for page in kestrix Tape; do
  MANWIDTH=80 man -l "$prefix/share/man/man1/$page.1.gz" 2>/dev/null |
    grep -q "^NAME" || fail "installed page $page.1.gz does not read"
  title=$(zcat "$prefix/share/man/man1/$page.1.gz" | head -n 1)
  case $title in
    *" \"kestrix $version\" "*) ;;
    *) fail "$page.1 is not of version $version: $title" ;;
  esac
done
line=$("$prefix/bin/kestrix" --version | head -n 1)
[ "$line" = "kestrix $version" ] || fail "kestrix --version: $line"
line=$(zcat "$prefix/share/doc/kestrix/changelog.gz" | head -n 1)
[ "${line%%)*}" = "kestrix ($version" ] || fail "the changelog's last entry: $line"

catalogue() {
  local bin=$1 dir=$2
  mkdir -p "$dir"
  (cd "$dir" && PATH="$bin:/usr/bin:/bin" TAPE="$source/sample/SAMPLE.TAP" \
     "$bin/kestrix" SAMPLE "/D'" </dev/null >screen.txt)
}
same_catalogue() {
  local what=$1 dir=$2
  cmp -s "$work/built/SAMPLE.FIL" "$dir/SAMPLE.FIL" || fail "$what: catalogues differ"
  cmp -s "$work/built/SAMPLE.HED" "$dir/SAMPLE.HED" || fail "$what: headers differ"
}
catalogue "$build/bin" "$work/built" || fail "build tree run"
[ -s "$work/built/SAMPLE.FIL" ] || fail "empty catalogue"
catalogue "$prefix/bin" "$work/installed" || fail "installed run"
same_catalogue "installed" "$work/installed"

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null 2>&1) ||
  fail "cpack"
# Packages made without their dependencies fail the step and are not left.
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/bare" \
   -D CPACK_DEBIAN_PACKAGE_SHLIBDEPS=OFF >"$work/bare.log" 2>&1) &&
  fail "cpack made packages without dependencies"
grep -q "made without its dependencies" "$work/bare.log" ||
  fail "cpack without dependencies said: $(cat "$work/bare.log")"
left=$(find "$work/bare" -maxdepth 1 -name '*.deb')
[ -z "$left" ] || fail "packages without dependencies left: $left"
arch=$(dpkg --print-architecture)
program_deb="$work/package/kestrix_${version}_${arch}.deb"
standin_deb="$work/package/kestrix-tape-standin_${version}_${arch}.deb"
for deb in "$program_deb" "$standin_deb"; do
  [ -f "$deb" ] || fail "not built: ${deb##*/} (built: $(ls "$work/package"))"
done
if [ -f "$program_deb" ] && [ -f "$standin_deb" ]; then
  expect_files "the kestrix package" "$(files_in "$program_deb")" \
    "$(printf '%s\n' "$program_files" | sed 's|^|usr/|')"
  expect_files "the stand-in package" "$(files_in "$standin_deb")" \
    "$(printf '%s\n' "$standin_files" | sed 's|^|usr/|')"

  fields=$(dpkg-deb -f "$program_deb" Package Section Maintainer Depends Suggests)
  for field in '^Package: kestrix$' '^Section: utils$' '^Depends: .*libc6' \
    '^Depends: .*libstdc++6' '^Suggests: kestrix-tape-standin$'; do
    printf '%s\n' "$fields" | grep -q "$field" || fail "kestrix package: no $field in
$fields"
  done
  fields=$(dpkg-deb -f "$standin_deb" Package Depends)
  for field in '^Package: kestrix-tape-standin$' '^Depends: .*libc6'; do
    printf '%s\n' "$fields" | grep -q "$field" || fail "stand-in package: no $field in
$fields"
  done

  root="$work/root"
  dpkg-deb -x "$program_deb" "$root" && dpkg-deb -x "$standin_deb" "$root" ||
    fail "dpkg-deb -x"
  catalogue "$root/usr/bin" "$work/packaged" || fail "packaged run"
  same_catalogue "packaged" "$work/packaged"

  if command -v lintian >/dev/null 2>&1; then
    report=$(lintian "$program_deb" "$standin_deb" 2>&1)
    if printf '%s\n' "$report" | grep -q '^[EW]: '; then
      fail "lintian:
$report"
    fi
  else
    echo "lintian is not installed: the packages were not checked with it"
  fi
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "install checks passed"
