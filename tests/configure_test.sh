#!/usr/bin/env bash
# Configures the sources afresh as a packager would: without GoogleTest
# the program still builds and the tests are said to be off, unless they
# were asked for; the checked string and memory calls get level 2 where
# neither the build's flags nor the compiler name a level, and a level the
# flags name is left as it is.
# Usage: configure_test.sh <source dir>
set -u
source=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrix-configure.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
n=0
# configure <expected status> <arguments...>: output in $out, build in $dir
configure() {
  local expected=$1 status=0
  shift
  n=$((n + 1))
  dir="$work/build$n"
  out=$(cmake -S "$source" -B "$dir" -G Ninja "$@" 2>&1) || status=$?
  if { [ "$expected" = 0 ] && [ "$status" -ne 0 ]; } ||
     { [ "$expected" != 0 ] && [ "$status" -eq 0 ]; }; then
    fail "cmake $* ended with status $status:
$out"
  fi
}
# The compile command of the program's entry point.
main_command() { grep -A3 'kestrix_main\.cc\.o:' "$dir/build.ninja" | grep FLAGS; }

no_gtest=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=TRUE
configure 0 "$no_gtest"
grep -q "GoogleTest not found: the tests are off" <<<"$out" ||
  fail "no word that the tests are off:
$out"
grep -q 'kestrix_tests' "$dir/build.ninja" && fail "test targets without GoogleTest"
cmake --build "$dir" --target kestrix >/dev/null 2>&1 || fail "the program did not build"
"$dir/bin/kestrix" --version | grep -q '^kestrix ' || fail "the program built does not run"

configure 1 "$no_gtest" -DKESTRIX_TESTS=ON
grep -q "The tests need GoogleTest, which was not found" <<<"$out" ||
  fail "KESTRIX_TESTS=ON without GoogleTest, said:
$out"

configure 0 -DKESTRIX_TESTS=OFF -DCMAKE_CXX_FLAGS=-D_FORTIFY_SOURCE=3
flags=$(main_command)
grep -q -- '-D_FORTIFY_SOURCE=3' <<<"$flags" && ! grep -q -- '_FORTIFY_SOURCE=2' <<<"$flags" ||
  fail "the build's own level was not kept: $flags"

configure 0 -DKESTRIX_TESTS=OFF
flags=$(main_command)
if echo | c++ -O2 -dM -E -x c++ - | grep -q _FORTIFY_SOURCE; then
  grep -q -- '_FORTIFY_SOURCE' <<<"$flags" &&
    fail "a level set over the compiler's own: $flags"
else
  grep -q -- '-D_FORTIFY_SOURCE=2' <<<"$flags" || fail "no level 2: $flags"
fi
grep -q -- '-U_FORTIFY_SOURCE' <<<"$flags" && fail "a level undone: $flags"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "configure checks passed"
