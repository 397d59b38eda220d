#!/usr/bin/env bash
# Runs kestrix in tmux panes for what only a real terminal shows during a
# long conversion: the terminal's modes (no echo, no line editing) while a
# listing is converted, after a tape program had the terminal, and with
# standard input from /dev/null; and a Ctrl-Z and fg in the middle of the
# conversion, after which the screen is drawn again before it ends.
# kestrix's reads of a listing after its first buffer are held
# (held_reads.so) until the test lets them go.
# Usage: terminal_faults_test.sh <bin dir>
set -u
bin=$(cd "$1" && pwd)
# shellcheck source=tmux_pane.sh
. "$(dirname "$0")/tmux_pane.sh"
need_tmux_pane 80 25

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrix-faults.XXXXXX")
socket=
cleanup() {
  for run in second shared null stop; do
    tmux -L "kestrix-faults-$$-$run" kill-server 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT

pane_tty() { tmux -L "$socket" display -p -t kx '#{pane_tty}'; }

# Starts a pane of 80x25 in directory $1 with the shell command $2.
start() {
  local dir=$1 command=$2
  socket="kestrix-faults-$$-$(basename "$dir")"
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s kx \
    "cd '$dir' && $command"
}

# A tape of a volume of 5000 files in directory $1, after a small one when
# $2 is 2.
make_tape() {
  local dir=$1 volumes=$2
  mkdir -p "$dir/held"
  {
    if [ "$volumes" = 2 ]; then
      printf 'VOLUME\nTITLE First title\nFILE A.TXT 10 01-01-90 01:00 AM\n'
    fi
    printf 'VOLUME\nTITLE Long title\n'
    for i in $(seq 1 5000); do
      printf 'FILE F%s.TXT %s 01-01-90 01:00 AM\n' "$i" "$i"
    done
  } >"$dir/tape.img"
}

# (Shims built without the sanitizers, preloaded into a run built with
# them.)
asan_options="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
run_env="LC_ALL=C.UTF-8 TERM=screen PATH='$bin':\$PATH TAPE=tape.img \
  ASAN_OPTIONS='$asan_options'"

# --- the terminal's modes while a listing is converted ----------------------
# name, volumes, what is preloaded besides held_reads.so, redirection.
# (The cases on descriptor 3: tmux reads standard input.)
while read -r name volumes preload redirect <&3; do
  dir="$work/$name"
  make_tape "$dir" "$volumes"
  [ "$preload" = - ] && preload= || preload=":$bin/$preload"
  [ "$redirect" = - ] && redirect=
  # A tape program that puts its terminal in the modes for asking the
  # user something, as one that reads an answer does.
  mkdir -p "$dir/bin"
  printf '#!/bin/sh\nstty icanon echo 2>/dev/null\nexec %s/Tape "$@"\n' \
    "'$bin'" >"$dir/bin/Tape"
  chmod +x "$dir/bin/Tape"
  start "$dir" "$run_env PATH='$dir/bin':\$PATH KESTRIX_HELD_READS='$dir/held' \
    LD_PRELOAD='$bin/libheld_reads.so$preload' kestrix T $redirect; \
    echo \$? > exit.txt; sleep 600"
  wait_for "$dir/held/held1"
  if [ "$volumes" = 2 ]; then
    # The first read held is volume 1's last; the next is volume 2's.
    touch "$dir/held/go1"
    wait_for "$dir/held/held2"
    row_has 8 " Working on Volume 2" || fail "$name: row 8: $(row 8)"
  fi
  modes=$(stty -a -F "$(pane_tty)")
  for mode in -icanon -echo; do
    grep -qw -- "$mode" <<<"$modes" ||
      fail "$name: not $mode while the listing is converted: $modes"
  done
  touch "$dir/held/go-all"
  wait_for "$dir/exit.txt"
  [ "$(cat "$dir/exit.txt")" = 0 ] || fail "$name: exit status $(cat "$dir/exit.txt")"
  [ "$(wc -l <"$dir/T.FIL")" -eq $((5000 + volumes - 1)) ] ||
    fail "$name: records: $(wc -l <"$dir/T.FIL")"
  # And the user's modes once the run is over.
  modes=$(stty -a -F "$(pane_tty)")
  for mode in icanon echo; do
    grep -qw -- "$mode" <<<"$modes" || fail "$name: not $mode after the run: $modes"
  done
done 3<<'CASES'
second 2 - -
shared 2 libno_pseudo_terminal.so -
null 1 - </dev/null
CASES

# --- Ctrl-Z and fg in the middle of a conversion -----------------------------
# The shell writes over the screen while the run is stopped; the screen is
# drawn again at the next buffer, before the conversion ends.
stop="$work/stop"
make_tape "$stop" 1
start "$stop" "PS1='$ ' bash --norc --noprofile -i"
tmux -L "$socket" send-keys -t kx "$run_env KESTRIX_HELD_READS='$stop/held' \
LD_PRELOAD='$bin/libheld_reads.so' sh -c 'kestrix T; echo \$? > exit.txt'" Enter
wait_for "$stop/held/held1"
tmux -L "$socket" send-keys -t kx C-z
for _ in $(seq 1 100); do pane | grep -q Stopped && break; sleep 0.05; done
pane | grep -q Stopped || fail "the shell does not show the run stopped: $(pane | tail -3)"
tmux -L "$socket" send-keys -t kx fg Enter
touch "$stop/held/go1"
wait_for "$stop/held/held2"
for _ in $(seq 1 40); do pane | grep -q Stopped || break; sleep 0.05; done
[ -e "$stop/exit.txt" ] && fail "the conversion ended before the check"
pane | grep -q Stopped && fail "not drawn again before the conversion ended: $(pane | grep Stopped)"
row_has 7 " Working on Volume 1    Long title" || fail "row 7 after fg: $(row 7)"
touch "$stop/held/go-all"
wait_for "$stop/exit.txt"
[ "$(cat "$stop/exit.txt")" = 0 ] || fail "exit status after fg: $(cat "$stop/exit.txt")"
[ "$(wc -l <"$stop/T.FIL")" -eq 5000 ] || fail "records after fg: $(wc -l <"$stop/T.FIL")"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "terminal fault checks passed"
