#!/usr/bin/env bash
# The Windows programs run under Wine in the build tree's prefix, as the
# tests and their discovery run them, whatever HOME and WINEPREFIX say:
# nothing is written into the user's ~/.wine or another prefix.
# Usage: wine_prefix_test.sh <build's prefix> <program> <emulator...>
set -u
prefix=$1
program=$2
shift 2
command -v wine >/dev/null || { echo "wine is not installed"; exit 77; }
home=$(mktemp -d "${TMPDIR:-/tmp}/kestrix-home.XXXXXX")
trap 'rm -rf "$home"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
for environment in "WINEPREFIX=" "WINEPREFIX=$home/elsewhere"; do
  line=$(env -u WINEPREFIX HOME="$home" WINEDEBUG=-all $environment \
    "$@" "$program" --version </dev/null 2>/dev/null | tr -d '\r' | head -n 1)
  case $line in
    "kestrix "*) ;;
    *) fail "with $environment the program said: $line" ;;
  esac
  left=$(ls -A "$home")
  [ -z "$left" ] || fail "with $environment Wine wrote into HOME: $left"
done
[ -d "$prefix/drive_c" ] || fail "no prefix in the build tree: $prefix"
[ "$failures" -eq 0 ] || exit 1
echo "Wine ran in the build tree's prefix"
