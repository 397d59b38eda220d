#!/usr/bin/env bash
# Runs kestrix in a tmux pane smaller than the screen, then makes the pane
# 80x25 while a volume is being listed: the part that fits is drawn with
# the banner in place, and after the resize the whole screen at once. Then
# a stop and continue during the next volume draws it all again at once.
# Usage: terminal_size_test.sh <bin dir>
set -u
bin=$(cd "$1" && pwd)
# shellcheck source=tmux_pane.sh
. "$(dirname "$0")/tmux_pane.sh"
need_tmux_pane 60 20

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrix-size.XXXXXX")
socket="kestrix-size-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT

# Whether row $1 reads exactly $2 (trailing spaces aside), read again for a
# while since tmux draws what it reads when it gets to it.
row_is() {
  local want
  want=$(printf '%s' "$2" | sed 's/ *$//')
  for _ in $(seq 1 60); do
    [ "$(row "$1" | sed 's/ *$//')" = "$want" ] && return 0
    sleep 0.05
  done
  return 1
}

cat >"$work/tape.img" <<'TAPE'
VOLUME
TITLE First title, long enough to go past column sixty
FILE A.TXT 10 01-01-90 01:00 AM
VOLUME
TITLE Second
DELAY 4
FILE B.TXT 20 01-01-90 01:00 PM
VOLUME
TITLE Third
DELAY 4
FILE C.TXT 30 01-01-90 01:00 PM
TAPE

tmux -L "$socket" -f /dev/null new-session -d -x 60 -y 20 -s kx \
  "cd '$work' && LC_ALL=C.UTF-8 TERM=screen PATH='$bin':\$PATH TAPE=tape.img kestrix T; \
   echo \$? > exit.txt; sleep 600"
# tmux keeps a detached session at the size asked for.
tmux -L "$socket" set-option -t kx window-size manual 2>/dev/null
wait_for_volume 2

indent="                    "
row_is 1 "$indent ╔═════════════════════════════════╗" || fail "60x20 row 1: $(row 1)"
row_is 2 "$indent ║ Kestrix Ver 1.1a Tape Catalogue ║" || fail "60x20 row 2: $(row 2)"
row_is 5 "$indent ╚═════════════════════════════════╝" || fail "60x20 row 5: $(row 5)"
title=" Working on Volume 1    First title, long enough to go past column sixty"
row_is 7 "${title:0:60}" || fail "60x20 row 7: $(row 7)"
row_is 8 " Working on Volume 2" || fail "60x20 row 8: $(row 8)"
[ "$(pane | wc -l)" -eq 20 ] || fail "pane is not 20 rows: $(pane | wc -l)"

# Back to 80x25 while volume 2 is still being listed.
tmux -L "$socket" resize-window -t kx -x 80 -y 25
row_is 1 "$indent ╔═════════════════════════════════╗" || fail "80x25 row 1: $(row 1)"
row_is 7 "$title" || fail "80x25 row 7: $(row 7)"
# Drawn while volume 2 is still listed: its title is not shown yet.
row_is 8 " Working on Volume 2" || fail "80x25 row 8: $(row 8)"
[ -e "$work/exit.txt" ] && fail "the volume ended before the resize was seen"
for n in 9 10 20 21 22 23 24 25; do
  row_is "$n" "" || fail "80x25 row $n not blank: $(row "$n")"
done
[ "$(pane | wc -l)" -eq 25 ] || fail "pane is not 25 rows: $(pane | wc -l)"

# Stopped while volume 3 is listed: what is written over the screen
# meanwhile goes when continuing draws the screen again at once. (SIGSTOP,
# as a stop the run cannot turn away: started from a shell without job
# control, its own stop after a SIGTSTP would be discarded.)
wait_for_volume 3
kestrix_pid=$(pgrep -x kestrix -P "$(tmux -L "$socket" display -p -t kx '#{pane_pid}')")
kill -STOP "$kestrix_pid"
for _ in $(seq 1 100); do
  [ "$(ps -o stat= -p "$kestrix_pid" | cut -c1)" = T ] && break
  sleep 0.05
done
[ "$(ps -o stat= -p "$kestrix_pid" | cut -c1)" = T ] || fail "the run did not stop"
printf '\033[15;1Hzzzzzz' >"$(tmux -L "$socket" display -p -t kx '#{pane_tty}')"
for _ in $(seq 1 40); do pane | grep -q zzzzzz && break; sleep 0.05; done
pane | grep -q zzzzzz || fail "the writing over the screen is not shown"
kill -CONT "$kestrix_pid"
pane_loses zzzzzz || fail "not drawn again after the continue: $(pane | grep zzzzzz)"
# Drawn while volume 3 is still listed (its title is not shown yet), so
# at the continue, not at the volume's end.
row_is 9 " Working on Volume 3" || fail "not drawn again at once after the continue: $(row 9)"
[ -e "$work/exit.txt" ] && fail "the volume ended before the continue was seen"
row_is 1 "$indent ╔═════════════════════════════════╗" || fail "row 1 after the continue: $(row 1)"

wait_for "$work/exit.txt"
[ "$(cat "$work/exit.txt")" = 0 ] || fail "exit status $(cat "$work/exit.txt")"
row_is 8 " Working on Volume 2    Second" || fail "row 8 after the run: $(row 8)"
row_is 9 " Working on Volume 3    Third" || fail "row 9 after the run: $(row 9)"
row_is 10 " Working on Volume 4    End of Tape..." || fail "row 10 after the run: $(row 10)"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "terminal size checks passed"
