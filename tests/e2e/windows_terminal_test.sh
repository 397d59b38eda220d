#!/usr/bin/env bash
# Runs kestrix.exe under Wine on a real terminal (a tmux pane of 80x25) and
# reads the pane back with its colours: the whole screen after the sample
# tape is catalogued, the same text as the Linux build draws; and a volume
# slow to list, drawn while it is read.
# Usage: windows_terminal_test.sh <Windows bin dir> <tape> [<Linux bin dir>]
set -u
windows_bin=$(cd "$1" && pwd)
tape=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
linux_bin=
[ -n "${3:-}" ] && [ -d "$3" ] && linux_bin=$(cd "$3" && pwd)
command -v wine >/dev/null || { echo "wine is not installed"; exit 77; }
# shellcheck source=tmux_pane.sh
. "$(dirname "$0")/tmux_pane.sh"
need_tmux_pane 80 25
wine_run=$(cd "$(dirname "$0")/../../scripts" && pwd)/wine-run
export WINEDEBUG=-all
# The screen as a UTF-8 terminal shows it, whatever locale the test is run
# in: in another one both builds draw the frame in ASCII, or as "?".
export LC_ALL=C.UTF-8
windows_path=$("$wine_run" winepath.exe -w "$windows_bin" 2>/dev/null | tr -d '\r')
windows_tape=$("$wine_run" winepath.exe -w "$tape" 2>/dev/null | tr -d '\r')

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrix-wine-terminal.XXXXXX")
sockets=()
# tmux leaves a killed server's socket behind: the run removes its own.
tmux_dir="${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)"
cleanup() {
  for s in "${sockets[@]}"; do
    tmux -L "$s" kill-server 2>/dev/null
    rm -f "$tmux_dir/$s"
  done
  rm -rf "$work"
}
trap cleanup EXIT

# Starts a run in a fresh pane, in <dir>/run, with the given environment
# and command; after it ends the pane notes its exit status in <dir>/exit.txt,
# prints AFTER where the cursor was left, and stays open. Each run has a tmux
# server of its own.
start() {
  local dir=$1 command=$2
  socket="kestrix-wine-$$-$(basename "$dir")"
  sockets+=("$socket")
  mkdir -p "$dir/run"
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -s kx \
    "cd '$dir/run' && $command; echo \$? > ../exit.txt; printf AFTER; sleep 600"
}
start_windows() {
  start "$1" "WINEPATH='$windows_path' TAPE='$2' '$wine_run' '$windows_bin/kestrix.exe' $3"
}

pane() { tmux -L "$socket" capture-pane -p -e -t kx; }
text() { tmux -L "$socket" capture-pane -p -t kx; }

# Whether the pane shows exactly the expected file's 25 rows, read again
# for a while since tmux draws what it reads when it gets to it.
pane_is() {
  for _ in $(seq 1 100); do
    pane | cmp -s - "$1" && return 0
    sleep 0.05
  done
  return 1
}

esc=$'\e'

# --- the sample tape: the whole screen after the run ------------------------
# The text is what the Linux build draws for the same run, AFTER included:
# both leave the cursor at the start of row 24. The colours are Wine's, not
# the Linux build's. Wine's console passes the cells on to the terminal as
# colour sequences of its own: for a light grey foreground it sends ESC [m,
# which takes the background away too, and it sends a background only when
# a cell's differs from the one it believes the terminal still has. Light
# grey on blue, the colour of most of the screen, so shows in the
# terminal's own colours (the Linux build has 37 on 44 there), and once the
# screen has been drawn again no cell keeps the blue background: the bright
# white of the banner and the yellow and cyan of the titles come through.
sample="$work/sample"
start_windows "$sample" "$windows_tape" SAMPLE
cat >"$work/sample.expected" <<EOF
${esc}[97m                     ╔═════════════════════════════════╗${esc}[39m
${esc}[97m                     ║ Kestrix Ver 1.1a Tape Catalogue ║${esc}[39m
${esc}[97m                     ║    for Colorado Tape Backup     ║${esc}[39m
${esc}[97m                     ║        February 14, 1994        ║${esc}[39m
${esc}[97m                     ╚═════════════════════════════════╝${esc}[39m

 Working on Volume 1    ${esc}[93mOffice PC, full backup${esc}[39m
 Working on Volume 2    ${esc}[93mIncremental: letters and spreadsheets${esc}[39m
 Working on Volume 3    ${esc}[96mThis volume is a continuation...skipping ${esc}[39m
 Working on Volume 4
${esc}[93mQuarter end archive of the accounts department, March 1994 (kept)${esc}[39m
 Working on Volume 5    ${esc}[93mServer share${esc}[39m
 Working on Volume 6    ${esc}[96mEnd of Tape... ${esc}[39m










AFTER

EOF
wait_for "$sample/exit.txt"
if ! pane_is "$work/sample.expected"; then
  fail "the sample's screen"
  diff <(sed -n l "$work/sample.expected") <(pane | sed -n l)
fi
[ "$(cat "$sample/exit.txt")" = 0 ] || fail "exit status $(cat "$sample/exit.txt")"
[ "$(cd "$sample/run" && echo *)" = "SAMPLE.FIL SAMPLE.HED" ] ||
  fail "files left: $(cd "$sample/run" && echo *)"

# The same run of the Linux build, where there is one: the same text, and
# the same files byte for byte.
if [ -n "$linux_bin" ] && [ -x "$linux_bin/kestrix" ]; then
  windows_text=$(text)
  windows_socket=$socket
  linux="$work/linux"
  start "$linux" "PATH='$linux_bin':\$PATH TAPE='$tape' kestrix SAMPLE"
  wait_for "$linux/exit.txt" && row_has 24 AFTER
  if [ "$(text)" != "$windows_text" ]; then
    fail "the text differs from the Linux build's"
    diff <(text) <(tmux -L "$windows_socket" capture-pane -p -t kx)
  fi
  for f in SAMPLE.FIL SAMPLE.HED; do
    cmp -s "$linux/run/$f" "$sample/run/$f" || fail "$f differs from the Linux build's"
  done
fi

# --- a volume slow to list, drawn while it is read --------------------------
# A blinking cell shows on a bright background (Wine's 104, bright blue).
slow="$work/slow"
mkdir -p "$slow"
cat >"$slow/tape.img" <<'TAPE'
VOLUME
INFO One
TITLE First title
FILE A.TXT 10 01-01-90 01:00 AM
VOLUME
TITLE Second
DELAY 2
FILE B.TXT 20 01-01-90 01:00 PM
TAPE
start_windows "$slow" "$("$wine_run" winepath.exe -w "$slow/tape.img" 2>/dev/null | tr -d '\r')" T
# Volume 2's listing is written into T.$$$ until it is read and kept or
# deleted: its status line drawn while that file stands is drawn while the
# volume is listed.
listed=0
for _ in $(seq 1 200); do
  if [ -e "$slow/run/T.\$\$\$" ] && row 8 | grep -qF "Working on Volume 2"; then
    listed=1
    break
  fi
  sleep 0.05
done
[ "$listed" = 1 ] || fail "volume 2's status line is not drawn while it is listed"
row_has 7 " Working on Volume 1    ${esc}[93mFirst title${esc}[39m" ||
  fail "volume 1 while volume 2 is read: $(row 7 | sed -n l)"
row_has 8 "${esc}[104m Working on Volume 2" ||
  fail "volume 2 is not blinking while it is read: $(row 8 | sed -n l)"
wait_for "$slow/exit.txt" && row_has 24 AFTER
[ "$(cat "$slow/exit.txt")" = 0 ] || fail "exit status $(cat "$slow/exit.txt")"
row_has 8 " Working on Volume 2    ${esc}[93mSecond${esc}[39m" ||
  fail "volume 2 after the run: $(row 8 | sed -n l)"
row 8 | grep -qF "${esc}[104m" && fail "volume 2 still blinking after the run: $(row 8 | sed -n l)"
row_has 9 " Working on Volume 3    ${esc}[96mEnd of Tape... ${esc}[39m" ||
  fail "end of tape: $(row 9 | sed -n l)"
[ "$(cd "$slow/run" && echo *)" = "T.FIL T.HED" ] ||
  fail "files left by the slow run: $(cd "$slow/run" && echo *)"
[ "$(cat "$slow/run/T.FIL")" = $'T,1,\\,A.TXT,01-01-90  ,01:00,AM,10\r\nT,2,\\,B.TXT,01-01-90  ,01:00,PM,20\r' ] ||
  fail "catalogue: $(cat -A "$slow/run/T.FIL")"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "Windows terminal checks passed"
