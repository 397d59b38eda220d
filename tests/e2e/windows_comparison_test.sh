#!/usr/bin/env bash
# Catalogues the sample tape with the Windows build under Wine and with the
# Linux build, for each set of switches, and compares what they leave: the
# same files byte for byte, the same exit status, and the same transcript
# and standard error apart from their line ends (CR LF on Windows).
# Usage: windows_comparison_test.sh <Linux bin dir> <Windows bin dir> <tape>
set -u
[ -n "$1" ] || { echo "no Linux build to compare with"; exit 77; }
linux_bin=$(cd "$1" && pwd)
windows_bin=$(cd "$2" && pwd)
tape=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
[ -x "$linux_bin/kestrix" ] || { echo "no Linux build in $linux_bin"; exit 77; }
command -v wine >/dev/null || { echo "wine is not installed"; exit 77; }
wine_run=$(cd "$(dirname "$0")/../../scripts" && pwd)/wine-run
export WINEDEBUG=-all
windows_tape=$("$wine_run" winepath.exe -w "$tape" 2>/dev/null | tr -d '\r')
windows_path=$("$wine_run" winepath.exe -w "$windows_bin" 2>/dev/null | tr -d '\r')

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrix-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Every file a run left, by name, with its bytes.
listing() {
  (cd "$1" && for f in $(ls | grep -v '^run\.'); do
     echo "== $f"
     od -An -c "$f"
   done)
}

switch_sets=("" "/S" "/M" "/K" "/V3" "/V-2" "/D' /S /M" "/C /S" "/C /M")
n=0
for switches in "${switch_sets[@]}"; do
  n=$((n + 1))
  linux=$work/linux$n
  windows=$work/windows$n
  mkdir "$linux" "$windows"
  # shellcheck disable=SC2086 # the switches are words of the command line
  (cd "$linux" && PATH="$linux_bin:$PATH" TAPE="$tape" \
     "$linux_bin/kestrix" SAMPLE $switches >run.out 2>run.err
   echo $? >run.status)
  # shellcheck disable=SC2086
  (cd "$windows" && WINEPATH="$windows_path" TAPE="$windows_tape" \
     "$wine_run" "$windows_bin/kestrix.exe" SAMPLE $switches >run.out 2>run.err \
     </dev/null
   echo $? >run.status)
  label="kestrix SAMPLE $switches"
  if [ "$(listing "$linux")" != "$(listing "$windows")" ]; then
    fail "$label: the files differ"
    diff <(listing "$linux") <(listing "$windows") | head -n 20
  fi
  [ -e "$linux/SAMPLE.FIL" ] || fail "$label: no catalogue written"
  if ! cmp -s "$linux/run.status" "$windows/run.status"; then
    fail "$label: exit status $(cat "$linux/run.status") on Linux," \
      "$(cat "$windows/run.status") on Windows"
  fi
  for stream in out err; do
    if ! sed 's/$/\r/' "$linux/run.$stream" | cmp -s - "$windows/run.$stream"; then
      fail "$label: standard $stream differs beyond its line ends"
      diff <(sed 's/$/\r/' "$linux/run.$stream" | od -c) \
        <(od -c "$windows/run.$stream") | head -n 20
    fi
  done
done
[ "$failures" -eq 0 ] || exit 1
echo "all ${#switch_sets[@]} runs alike"
