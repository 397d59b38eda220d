# What the tests of a real terminal share: a tmux pane's rows read back,
# waited for, and failures counted. Sourced, not run; the test sets
# `socket`, and redefines `pane` where it reads the colours too
# (capture-pane -e).

failures=0

# The pane's text, and its row n.
pane() { tmux -L "$socket" capture-pane -p -t kx; }
row() { pane | sed -n "$1p"; }
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Ends the test as skipped (77) when tmux is missing or cannot open a pane
# of the given size (without pseudo terminals, as in some containers).
need_tmux_pane() {
  local columns=$1 rows=$2 probe="kestrix-probe-$$"
  command -v tmux >/dev/null || { echo "tmux is not installed"; exit 77; }
  if ! tmux -L "$probe" -f /dev/null new-session -d -x "$columns" -y "$rows" \
      "sleep 5" 2>/dev/null; then
    echo "tmux cannot open a terminal here"
    exit 77
  fi
  tmux -L "$probe" kill-server 2>/dev/null
  # tmux leaves a killed server's socket behind.
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$probe"
}

# Waits up to 10 seconds for the file to appear.
wait_for() {
  local file=$1
  for _ in $(seq 1 200); do
    [ -e "$file" ] && return 0
    sleep 0.05
  done
  fail "timed out waiting for $file"
  return 1
}

# Waits until the run in the pane has started its tape program for volume
# $1: the listing being written has no name to wait for.
wait_for_volume() {
  local volume=$1 shell run
  shell=$(tmux -L "$socket" display -p -t kx '#{pane_pid}')
  for _ in $(seq 1 200); do
    run=$(pgrep -x kestrix -P "$shell" | head -n 1)
    if [ -n "$run" ] && pgrep -f -P "$run" -- "/v=$volume\$" >/dev/null; then
      return 0
    fi
    sleep 0.05
  done
  fail "timed out waiting for volume $volume"
  return 1
}

# Whether the text occurs in the row (fixed strings, escapes as given);
# the pane is read again for a while, since tmux draws what it reads from
# the program when it gets to it.
row_has() {
  local number=$1 text=$2
  for _ in $(seq 1 100); do
    row "$number" | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  return 1
}

# Whether the text is gone from the pane (fixed strings), read again for
# up to 3 seconds.
pane_loses() {
  local text=$1
  for _ in $(seq 1 60); do
    pane | grep -qF -- "$text" || return 0
    sleep 0.05
  done
  return 1
}
