#!/usr/bin/env bash
# While a tape program that writes nothing lists a volume, every resize of
# the terminal draws the screen again at once, not when the program ends:
# what was written over the screen behind the run's back meanwhile is gone
# after each one.
# Usage: resize_redraw_test.sh <bin dir>
set -u
bin=$(cd "$1" && pwd)
# shellcheck source=tmux_pane.sh
. "$(dirname "$0")/tmux_pane.sh"
need_tmux_pane 80 25

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrix-resize.XXXXXX")
socket="kestrix-resize-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT

# Whether the pane shows the text within a second; whether it has stopped
# showing it within a second.
shows() {
  for _ in $(seq 1 20); do
    pane | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  return 1
}
gone() {
  for _ in $(seq 1 20); do
    pane | grep -qF -- "$1" || return 0
    sleep 0.05
  done
  return 1
}

cat >"$work/tape.img" <<'TAPE'
VOLUME
TITLE Silent
DELAY 8
FILE A.TXT 10 01-01-90 01:00 AM
TAPE

tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s kx \
  "cd '$work' && LC_ALL=C.UTF-8 TERM=screen PATH='$bin':\$PATH TAPE=tape.img kestrix T; \
   echo \$? > exit.txt; sleep 600"
tmux -L "$socket" set-option -t kx window-size manual 2>/dev/null
wait_for_volume 1
row_has 7 " Working on Volume 1" || fail "row 7 before the resizes: $(row 7)"

# Each size in turn, with something written over the screen before it.
tty=$(tmux -L "$socket" display -p -t kx '#{pane_tty}')
for size in 81x25 80x25 82x26; do
  mark="written-before-$size"
  printf '\033[15;1H%s' "$mark" >"$tty"
  shows "$mark" || fail "$mark was not shown over the screen"
  tmux -L "$socket" resize-window -t kx -x "${size%x*}" -y "${size#*x}"
  gone "$mark" || fail "not drawn again at once after the resize to $size"
  row_has 7 " Working on Volume 1" || fail "row 7 after the resize to $size: $(row 7)"
  [ -e "$work/exit.txt" ] && fail "the volume ended before the resize to $size"
done

wait_for "$work/exit.txt"
[ "$(cat "$work/exit.txt")" = 0 ] || fail "exit status $(cat "$work/exit.txt")"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "resize redraw checks passed"
