#!/usr/bin/env bash
# Runs kestrix in tmux panes and checks where the user types: a tape
# program that asks something gets the terminal's cursor, visible, right
# after its question, also after a resize, and the user's own terminal
# modes; keys typed while kestrix has the terminal are not echoed over the
# screen; after the run the cursor is visible, on row 24 of a full-size
# terminal and on a line of its own below the screen of a shorter one; and
# a resize while a listing is converted draws the screen again before the
# conversion ends.
# Usage: terminal_cursor_test.sh <bin dir>
set -u
bin=$(cd "$1" && pwd)
# shellcheck source=tmux_pane.sh
. "$(dirname "$0")/tmux_pane.sh"
need_tmux_pane 80 25

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrix-cursor.XXXXXX")
socket=
cleanup() {
  for run in ask lines stop keys pause short convert; do
    tmux -L "kestrix-cursor-$$-$run" kill-server 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT

# "column row visible", counted from 1 as the screen counts.
cursor() {
  tmux -L "$socket" display -p -t kx \
    '#{e|+:#{cursor_x},1} #{e|+:#{cursor_y},1} #{cursor_flag}'
}
# Whether the cursor is at $1 ("column row visible"), asked again for a
# while since tmux draws what it reads when it gets to it.
cursor_is() {
  for _ in $(seq 1 60); do
    [ "$(cursor)" = "$1" ] && return 0
    sleep 0.05
  done
  return 1
}

# Starts a pane of $2 columns and $3 rows in directory $1 with the shell
# command $4; the pane's size stays as asked.
start() {
  local dir=$1 columns=$2 rows=$3 command=$4
  socket="kestrix-cursor-$$-$(basename "$dir")"
  tmux -L "$socket" -f /dev/null new-session -d -x "$columns" -y "$rows" \
    -s kx "cd '$dir' && $command"
  tmux -L "$socket" set-option -t kx window-size manual 2>/dev/null
}

# --- a tape program that asks the user something ----------------------------
# (No title: nothing is shown over the question, and what
# comes after the program's messages follows them.)
ask="$work/ask"
mkdir -p "$ask/bin"
printf 'VOLUME\nFILE A.TXT 10 01-01-90 01:00 AM\n' >"$ask/tape.img"
cat >"$ask/bin/Tape" <<TAPE
#!/bin/sh
case "\$5" in
  /v=1) stty -g > modes-inside.txt
        printf 'Insert tape 1 and type yes: ' >&2
        read -r answer; echo "\$answer" > answer.txt
        printf 'Thank you.\n' >&2; sleep 1
        exec '$bin/Tape' "\$@" ;;
  *) printf 'Error 45: Volume not found.\r\n' ;;
esac
TAPE
chmod +x "$ask/bin/Tape"
start "$ask" 80 25 "stty -g > modes-before.txt; \
  LC_ALL=C.UTF-8 TERM=screen PATH='$ask/bin':'$bin':\$PATH TAPE=tape.img kestrix T; \
  echo \$? > exit.txt; sleep 600"
question=" Working on Volume 1Insert tape 1 and type yes: "
row_has 7 "${question% }" || fail "no question on row 7: $(row 7)"
# Right after the question's last character, its space included.
cursor_is "$((${#question} + 1)) 7 1" || fail "cursor while asked: $(cursor)"
# A resize draws the whole screen again; the cursor goes back where it was.
tmux -L "$socket" resize-window -t kx -x 70 -y 25
cursor_is "$((${#question} + 1)) 7 1" || fail "cursor after a resize: $(cursor)"
row_has 1 "╔═════" || fail "banner after the resize: $(row 1)"
tmux -L "$socket" send-keys -t kx yes
row_has 7 "${question}yes" || fail "the answer is not echoed after the question: $(row 7)"
cursor_is "$((${#question} + 4)) 7 1" || fail "cursor after the answer: $(cursor)"
tmux -L "$socket" send-keys -t kx Enter
# The answer stays after the question; the next message starts the row
# below, as a line feed does on this system's terminal; a resize keeps both.
row_has 8 "Thank you." || fail "the message after the answer: $(row 8)"
tmux -L "$socket" resize-window -t kx -x 80 -y 25
row_has 7 "${question}yes" || fail "the answer after a resize: $(row 7)"
[ "$(row 8 | sed 's/ *$//')" = "Thank you." ] || fail "row 8 after a resize: $(row 8)"
wait_for "$ask/exit.txt"
[ "$(cat "$ask/exit.txt")" = 0 ] || fail "exit status: $(cat "$ask/exit.txt")"
[ "$(cat "$ask/answer.txt" 2>/dev/null)" = yes ] ||
  fail "the tape program's answer: $(cat "$ask/answer.txt" 2>/dev/null)"
[ "$(cat "$ask/modes-inside.txt")" = "$(cat "$ask/modes-before.txt")" ] ||
  fail "the tape program did not get the user's modes: $(cat "$ask/modes-inside.txt") for $(cat "$ask/modes-before.txt")"
# After the run: visible, on row 24 at column 1, where the shell goes on.
cursor_is "1 24 1" || fail "cursor after the run: $(cursor)"
# The question, its answer and the message after it stay, the next volume
# below them.
[ "$(row 7 | sed 's/ *$//')" = "${question}yes" ] || fail "row 7 after the run: $(row 7)"
[ "$(row 8 | sed 's/ *$//')" = "Thank you." ] || fail "row 8 after the run: $(row 8)"
[ "$(row 9 | sed 's/ *$//')" = " Working on Volume 2    End of Tape..." ] ||
  fail "row 9 after the run: $(row 9)"

# --- line feeds and UTF-8 from the tape program ------------------------------
# As on this system's terminal, the program's terminal sends a line feed
# back to column 1, and its text is read in the locale's encoding.
lines="$work/lines"
mkdir -p "$lines/bin"
cat >"$lines/bin/Tape" <<'TAPE'
#!/bin/sh
printf '\nline one\nline two\ncaf\303\251 \342\225\224\n' >&2
printf 'Error 45: Volume not found.\r\n'
TAPE
chmod +x "$lines/bin/Tape"
start "$lines" 80 25 "LC_ALL=C.UTF-8 TERM=screen PATH='$lines/bin':'$bin':\$PATH kestrix T; \
  echo \$? > exit.txt; sleep 600"
wait_for "$lines/exit.txt"
row_has 7 " Working on Volume 1    End of Tape..." || fail "row 7 of the lines: $(row 7)"
for expected in "8 line one" "9 line two" "10 café ╔" "11 "; do
  [ "$(row "${expected%% *}" | sed 's/ *$//')" = "${expected#* }" ] ||
    fail "row ${expected%% *} of the lines: $(row "${expected%% *}")"
done

# --- Ctrl-Z while the tape program runs -------------------------------------
# An interactive shell with job control: the job shows stopped, the tape
# program is stopped with it, and fg ends the run with every record.
stop="$work/stop"
mkdir -p "$stop/bin"
printf 'VOLUME\nTITLE First title\nFILE A.TXT 10 01-01-90 01:00 AM\n' >"$stop/tape.img"
cat >"$stop/bin/Tape" <<TAPE
#!/bin/sh
case "\$5" in
  /v=1) echo \$\$ > tape.pid; sleep 2; exec '$bin/Tape' "\$@" ;;
  *) printf 'Error 45: Volume not found.\r\n' ;;
esac
TAPE
chmod +x "$stop/bin/Tape"
start "$stop" 80 25 "PS1='$ ' bash --norc --noprofile -i"
# (In a shell of its own, stopped with the run, so that the status is the
# run's last one and not that of the stop.)
tmux -L "$socket" send-keys -t kx "LC_ALL=C.UTF-8 TERM=screen PATH='$stop/bin':'$bin':\$PATH TAPE=tape.img sh -c 'kestrix T; echo \$? > exit.txt'" Enter
wait_for "$stop/tape.pid"
tape_pid=$(cat "$stop/tape.pid")
tmux -L "$socket" send-keys -t kx C-z
for _ in $(seq 1 100); do pane | grep -q Stopped && break; sleep 0.05; done
pane | grep -q Stopped || fail "the shell does not show the job stopped: $(pane | tail -3)"
# The run and its tape program both stopped: neither goes on until fg.
# (The run's own, found through the pane's shell: other runs of the same
# command may be going on elsewhere on the machine.)
pane_shell=$(tmux -L "$socket" display -p -t kx '#{pane_pid}')
run_pid=$(pgrep -x kestrix -P "$(pgrep -x sh -P "$pane_shell" | head -n 1)")
state_of() { ps -o stat= -p "$1" 2>/dev/null | cut -c1; }
for _ in $(seq 1 100); do
  [ "$(state_of "$tape_pid")" = T ] && [ "$(state_of "$run_pid")" = T ] && break
  sleep 0.05
done
[ "$(state_of "$tape_pid")" = T ] || fail "the tape program is not stopped: $(state_of "$tape_pid")"
[ "$(state_of "$run_pid")" = T ] || fail "the run is not stopped: $(state_of "$run_pid")"
[ -e "$stop/exit.txt" ] && fail "the run ended while stopped"
tmux -L "$socket" send-keys -t kx fg Enter
wait_for "$stop/exit.txt"
[ "$(cat "$stop/exit.txt")" = 0 ] || fail "exit status after fg: $(cat "$stop/exit.txt")"
[ "$(cat "$stop/T.FIL")" = "$(printf 'T,1,\\,A.TXT,01-01-90  ,01:00,AM,10\r')" ] ||
  fail "records after fg: $(cat "$stop/T.FIL")"
row_has 7 " Working on Volume 1    First title" || fail "row 7 after fg: $(row 7)"

# --- keys typed while kestrix has the terminal ------------------------------
# The output-name failure waits 2 seconds, or for a key, before the end.
keys="$work/keys"
mkdir -p "$keys"
start "$keys" 80 25 "LC_ALL=C.UTF-8 TERM=screen PATH='$bin':\$PATH kestrix a.b; \
  echo \$? > exit.txt; sleep 600"
row_has 7 "Illegal Output Filename!" || fail "no output-name message: $(row 7)"
tmux -L "$socket" send-keys -t kx qqqq
wait_for "$keys/exit.txt"
# (the failure's line on standard error moves it on a row) Once the cursor
# is there, the pane shows everything the run wrote.
cursor_is "1 25 1" || fail "cursor after the failed run: $(cursor)"
pane | grep -q qqqq && fail "typed keys echoed over the screen: $(pane | grep qqqq)"

# --- Ctrl-Z in the output-name failure's wait --------------------------------
# The wait of 2 seconds stops counting while the run is stopped: after fg
# the message stays for the rest of it, drawn again.
pause="$work/pause"
mkdir -p "$pause"
start "$pause" 80 25 "PS1='$ ' bash --norc --noprofile -i"
tmux -L "$socket" send-keys -t kx "LC_ALL=C.UTF-8 TERM=screen PATH='$bin':\$PATH sh -c 'kestrix a.b; echo \$? > exit.txt'" Enter
row_has 7 "Illegal Output Filename!" || fail "no output-name message: $(row 7)"
shown_at=$(date +%s.%N)
tmux -L "$socket" send-keys -t kx C-z
for _ in $(seq 1 100); do pane | grep -q Stopped && break; sleep 0.05; done
pane | grep -q Stopped || fail "the shell does not show the run stopped: $(pane | tail -3)"
# (How long the wait had run before the stop, at most.)
waited=$(echo "$(date +%s.%N) - $shown_at" | bc)
sleep 3
[ -e "$pause/exit.txt" ] && fail "the run ended while stopped"
tmux -L "$socket" send-keys -t kx fg Enter
row_has 7 "Illegal Output Filename!" || fail "the message after fg: $(row 7)"
if [ "$(echo "$waited < 1" | bc)" = 1 ]; then
  sleep 0.5
  [ -e "$pause/exit.txt" ] && fail "the wait ended at once after fg"
fi
wait_for "$pause/exit.txt"

# --- a terminal shorter than the screen -------------------------------------
short="$work/short"
mkdir -p "$short"
for n in 1 2 3 4 5 6; do
  printf 'VOLUME\nTITLE Title %s\nFILE A.TXT 10 01-01-90 01:00 AM\n' "$n"
done >"$short/tape.img"
start "$short" 40 12 "LC_ALL=C.UTF-8 TERM=screen PATH='$bin':\$PATH TAPE=tape.img kestrix T; \
  echo \$? > exit.txt; printf 'PROMPT\$ '; sleep 600"
wait_for "$short/exit.txt"
row_has 12 'PROMPT$' || fail "no prompt on the last row: $(row 12)"
[ "$(row 12 | sed 's/ *$//')" = 'PROMPT$' ] || fail "the prompt shares its row: $(row 12)"
# The screen's rows 2 to 12 above it, moved up one row.
[ "$(row 11 | sed 's/ *$//')" = " Working on Volume 6    Title 6" ] ||
  fail "the screen's row 12 is not above the prompt: $(row 11)"
[ "$(row 1 | sed 's/ *$//')" = "                     ║ Kestrix Ver 1.1a" ] ||
  fail "the screen's row 2 is not on top: $(row 1)"
cursor_is "9 12 1" || fail "cursor after the prompt: $(cursor)"

# --- a resize while a listing is converted ----------------------------------
# kestrix's reads of the listing after its first buffer are held
# (held_reads.so) until the test lets them go: the conversion lasts as long
# as the test needs.
convert="$work/convert"
mkdir -p "$convert/held"
{
  printf 'VOLUME\nTITLE First title\n'
  for i in $(seq 1 5000); do printf 'FILE F%s.TXT %s 01-01-90 01:00 AM\n' "$i" "$i"; done
} >"$convert/tape.img"
# (A shim built without the sanitizers, preloaded into a run built with
# them.)
asan_options="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
start "$convert" 80 25 "LC_ALL=C.UTF-8 TERM=screen PATH='$bin':\$PATH TAPE=tape.img \
  KESTRIX_HELD_READS='$convert/held' LD_PRELOAD='$bin/libheld_reads.so' \
  ASAN_OPTIONS='$asan_options' kestrix T; echo \$? > exit.txt; sleep 600"
# The first buffer converted, the second read held.
wait_for "$convert/held/held1"
# Something else writes over the screen, then the terminal is resized: the
# screen is drawn again at the next refill, the other writing gone, while
# the listing is still being converted.
printf '\033[15;1Hzzzzzz' >"$(tmux -L "$socket" display -p -t kx '#{pane_tty}')"
for _ in $(seq 1 40); do pane | grep -q zzzzzz && break; sleep 0.05; done
pane | grep -q zzzzzz || fail "the writing over the screen is not shown"
tmux -L "$socket" resize-window -t kx -x 79 -y 25
sleep 0.5
pane | grep -q zzzzzz || fail "drawn again while no buffer was read"
touch "$convert/held/go1"
# The next buffer read and the one after it held: the screen is drawn
# again in between.
wait_for "$convert/held/held2"
for _ in $(seq 1 40); do pane | grep -q zzzzzz || break; sleep 0.05; done
[ -e "$convert/exit.txt" ] && fail "the conversion ended before the check"
pane | grep -q zzzzzz && fail "not drawn again before the conversion ended: $(pane | grep zzzzzz)"
row_has 7 " Working on Volume 1    First title" || fail "row 7 after the refill: $(row 7)"
touch "$convert/held/go-all"
wait_for "$convert/exit.txt"
[ "$(cat "$convert/exit.txt")" = 0 ] || fail "exit status: $(cat "$convert/exit.txt")"
[ "$(wc -l <"$convert/T.FIL")" -eq 5000 ] || fail "records: $(wc -l <"$convert/T.FIL")"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "terminal cursor checks passed"
