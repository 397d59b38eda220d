#!/usr/bin/env bash
# Runs kestrix on a real terminal (a tmux pane of 80x25) and reads the pane
# back with its colours: what is drawn while a volume is read and after the
# run, the terminal's modes after it, and an interrupt with Ctrl-C.
# Usage: terminal_test.sh <bin dir>
set -u
bin=$(cd "$1" && pwd)
# shellcheck source=tmux_pane.sh
. "$(dirname "$0")/tmux_pane.sh"
need_tmux_pane 80 25

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrix-terminal.XXXXXX")
socket=
cleanup() {
  for run in run1 run2 run3 run4 run5 run6; do tmux -L "kestrix-test-$$-$run" kill-server 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# Starts kestrix in a fresh pane; after it ends the pane notes its exit
# status and terminal modes in files, prints AFTER where the cursor was
# left, and stays open. The pane's shell traps Ctrl-C so that it goes on
# after kestrix has ended by it.
# Each run has a tmux server of its own: a server being killed may still
# take a new session with it.
start() {
  local dir=$1
  shift
  socket="kestrix-test-$$-$(basename "$dir")"
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s kx \
    "trap 'true' INT; cd '$dir' && PATH='$bin':\$PATH TAPE=tape.img kestrix $*; \
     echo \$? > exit.txt; stty -a > stty.txt; printf AFTER; sleep 600"
}

pane() { tmux -L "$socket" capture-pane -p -e -t kx; }

esc=$'\e'

# --- a whole run, with volume 2 slow to list --------------------------------
run1="$work/run1"
mkdir -p "$run1"
cat >"$run1/tape.img" <<'TAPE'
VOLUME
INFO One
TITLE First title
FILE A.TXT 10 01-01-90 01:00 AM
VOLUME
TITLE Second
DELAY 2
FILE B.TXT 20 01-01-90 01:00 PM
TAPE
start "$run1" T
wait_for_volume 2
row_has 1 "${esc}[97m${esc}[44m" || fail "banner is not bright white on blue: $(row 1)"
row_has 2 "Kestrix Ver 1.1a Tape Catalogue" || fail "banner text: $(row 2)"
row_has 8 "${esc}[5m Working on Volume 2" || fail "status not blinking while listed: $(row 8)"
wait_for "$run1/exit.txt" && row_has 24 AFTER
[ "$(cat "$run1/exit.txt")" = 0 ] || fail "exit status $(cat "$run1/exit.txt")"
row_has 7 " Working on Volume 1    ${esc}[93mFirst title" || fail "title not yellow: $(row 7)"
row_has 8 " Working on Volume 2    ${esc}[93mSecond" || fail "row 8 after the run: $(row 8)"
row 8 | grep -qF "${esc}[5m" && fail "status still blinking after the run: $(row 8)"
row_has 9 "End of Tape..." || fail "end of tape: $(row 9)"
row_has 2 "Kestrix Ver 1.1a" || fail "banner gone after the run"
grep -qwE -- '-icanon|-echo' "$run1/stty.txt" && fail "modes not restored: $(cat "$run1/stty.txt")"
grep -qw icanon "$run1/stty.txt" && grep -qw echo "$run1/stty.txt" || fail "no icanon/echo"
after=$(row 24)
case "$after" in
  AFTER* | "${esc}[39m${esc}[49mAFTER"* | "${esc}[0mAFTER"*) ;;
  *) fail "text after the run is not in default colours: $(printf %q "$after")" ;;
esac
[ "$(cat "$run1/T.FIL")" = $'T,1,\\,A.TXT,01-01-90  ,01:00,AM,10\r\nT,2,\\,B.TXT,01-01-90  ,01:00,PM,20\r' ] ||
  fail "catalogue: $(cat -A "$run1/T.FIL")"

# --- Ctrl-C while volume 2 is being read -------------------------------------
run2="$work/run2"
mkdir -p "$run2"
sed 's/DELAY 2/DELAY 20/' "$run1/tape.img" >"$run2/tape.img"
start "$run2" T
wait_for_volume 2 && row_has 8 " Working on Volume 2"
tmux -L "$socket" send-keys -t kx C-c
wait_for "$run2/exit.txt" && row_has 24 AFTER
[ "$(cat "$run2/exit.txt")" = 130 ] || fail "exit status after Ctrl-C: $(cat "$run2/exit.txt")"
grep -qw icanon "$run2/stty.txt" && grep -qw echo "$run2/stty.txt" || fail "modes after Ctrl-C"
[ "$(cat "$run2/T.FIL")" = $'T,1,\\,A.TXT,01-01-90  ,01:00,AM,10\r' ] ||
  fail "catalogue after Ctrl-C: $(cat -A "$run2/T.FIL")"
row_has 7 "First title" || fail "screen after Ctrl-C: $(row 7)"
case "$(row 24)" in
  AFTER* | "${esc}[39m${esc}[49mAFTER"* | "${esc}[0mAFTER"*) ;;
  *) fail "text after Ctrl-C is not in default colours: $(printf %q "$(row 24)")" ;;
esac

# --- a crash still gives the terminal back ----------------------------------
# (A sanitizer build reports crashes its own way.)
if ! grep -qa __asan_init "$bin/kestrix"; then
  run3="$work/run3"
  mkdir -p "$run3"
  cp "$run2/tape.img" "$run3/tape.img"
  start "$run3" T
  wait_for_volume 2 && row_has 8 " Working on Volume 2"
  pkill -SEGV -x kestrix -P "$(tmux -L "$socket" display -p -t kx '#{pane_pid}')"
  wait_for "$run3/exit.txt" && row_has 24 AFTER
  [ "$(cat "$run3/exit.txt")" = 139 ] || fail "exit status after a crash: $(cat "$run3/exit.txt")"
  grep -qw icanon "$run3/stty.txt" && grep -qw echo "$run3/stty.txt" || fail "modes after a crash"
fi

# --- a key cuts the 2-second wait short and is left for the shell ---------
run4="$work/run4"
mkdir -p "$run4"
socket="kestrix-test-$$-run4"
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s kx \
  "cd '$run4' && PATH='$bin':\$PATH kestrix a.b; date +%s.%N > ended.txt; \
   read -r -t 5 key; echo \"\$key\" > key.txt; sleep 600"
row_has 7 "Illegal Output Filename!" || fail "no output-name message: $(row 7)"
sleep 0.3
date +%s.%N >"$run4/pressed.txt"
tmux -L "$socket" send-keys -t kx x Enter
wait_for "$run4/key.txt"
waited=$(awk -v p="$(cat "$run4/pressed.txt")" -v e="$(cat "$run4/ended.txt")" \
  'BEGIN { print (e - p < 1.2) ? "short" : "long" }')
[ "$waited" = short ] || fail "the key did not cut the wait short"
[ "$(cat "$run4/key.txt")" = x ] || fail "the key was not left for the shell: $(cat "$run4/key.txt")"

# --- the tape program has the user's terminal; its message stays --------------
run5="$work/run5"
mkdir -p "$run5/bin"
printf 'VOLUME\nTITLE First title\nFILE A.TXT 10 01-01-90 01:00 AM\n' >"$run5/tape.img"
cat >"$run5/bin/Tape" <<TAPE
#!/bin/sh
case "\$5" in
  /v=1) stty -a > modes.txt; exec '$bin/Tape' "\$@" ;;
  *) printf '\r\nTape: drive door open\r\n' >&2
     printf 'Error 45: Volume not found.\r\n' ;;
esac
TAPE
chmod +x "$run5/bin/Tape"
socket="kestrix-test-$$-run5"
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s kx \
  "cd '$run5' && PATH='$run5/bin':'$bin':\$PATH TAPE=tape.img kestrix T; \
   echo \$? > exit.txt; printf AFTER; sleep 600"
wait_for "$run5/exit.txt" && row_has 24 AFTER
[ "$(cat "$run5/exit.txt")" = 0 ] || fail "exit status with the fake tape: $(cat "$run5/exit.txt")"
grep -qw icanon "$run5/modes.txt" && grep -qw echo "$run5/modes.txt" ||
  fail "the tape program did not get the user's modes: $(cat "$run5/modes.txt")"
row_has 8 "End of Tape..." || fail "end of tape: $(row 8)"
row_has 9 "Tape: drive door open" || fail "the tape program's message is gone: $(row 9)"

# --- the terminal closed while a volume is listed ----------------------------
# The hang-up ends the run; drawing on the gone terminal stops, and the
# files are still finished.
run6="$work/run6"
mkdir -p "$run6"
cp "$run2/tape.img" "$run6/tape.img"
start "$run6" T
wait_for_volume 2 && row_has 8 " Working on Volume 2"
tmux -L "$socket" kill-server
for _ in $(seq 1 100); do
  [ "$(cat "$run6/T.HED" 2>/dev/null)" != "" ] && break
  sleep 0.05
done
[ "$(cat "$run6/T.FIL")" = $'T,1,\\,A.TXT,01-01-90  ,01:00,AM,10\r' ] ||
  fail "catalogue after the terminal closed: $(cat -A "$run6/T.FIL")"
[ "$(cat "$run6/T.HED")" = $'T,1,One,,01-01-80  ,12:00,AM,,First title\r' ] ||
  fail "header file after the terminal closed: $(cat -A "$run6/T.HED")"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "terminal checks passed"
