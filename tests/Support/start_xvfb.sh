# Sourced by the windowed tests and tools/record_demo.sh: starts a display
# of their own and exports DISPLAY. Xvfb picks a free number and writes it
# once ready.
# -noreset: a bare server resets as its last client leaves (its keymap
# compiled again by a program it starts and waits for), and a test that
# starts the player again at once met that reset: on a machine loaded to
# five times its cores it took up to 5.5 s, past the player's 5 s for a
# silent server. A desktop's server always has clients (its window
# manager), so a game started there does not meet a reset.
# usage: start_xvfb SCRATCH [Xvfb options...]
# The server is the sweeps' harness's (tests/Support/sweep_harness.py
# serve), held by a process of its own until stop_xvfb: it ends the server
# and removes the socket files it was bound to, which a server started with
# -displayfd (no lock written) and killed leaves behind, and never another
# server's. Sets xvfb_pid (the server itself, for a test that stops or kills
# it); calls the caller's fail when the server does not come up.
# (Sourced by bash from anywhere, or by sh from a script in tests/*/: sh
# does not say which file it sources, so the harness is found from the
# script's own folder there.)
sweep_harness="$(cd "$(dirname "${BASH_SOURCE:-$0}")/../Support" && pwd)/sweep_harness.py"
start_xvfb() {
  local scratch=$1; shift
  rm -f "$scratch/display" "$scratch/xvfb.pid"
  python3 "$sweep_harness" serve "$scratch" "$@" 2>"$scratch/xvfb.why" &
  xvfb_serve=$!
  # The harness bounds the start: it says the number or ends.
  while [ ! -s "$scratch/display" ] && kill -0 "$xvfb_serve" 2>/dev/null; do sleep 0.1; done
  local display
  display=$(tr -dc 0-9 <"$scratch/display" 2>/dev/null)
  [ -n "$display" ] || { stop_xvfb; fail "Xvfb could not start: $(cat "$scratch/xvfb.why")"; }
  xvfb_pid=$(cat "$scratch/xvfb.pid")
  export DISPLAY=":$display"
  unset WAYLAND_DISPLAY
}

# Ends the server started by start_xvfb (stopped or killed already, too) and
# clears its socket files. Safe to call when there is none.
stop_xvfb() {
  [ -n "${xvfb_serve:-}" ] || return 0
  # Signalled only while it is this shell's child: a number freed is soon
  # another process's.
  [ "$(ps -o ppid= -p "$xvfb_serve" 2>/dev/null | tr -d ' ')" = "${BASHPID:-$$}" ] && kill -TERM "$xvfb_serve" 2>/dev/null
  wait "$xvfb_serve" 2>/dev/null
  xvfb_serve="" xvfb_pid=""
}

# Prints the first visible window whose name matches REGEX, waiting up to
# SECONDS. The search is repeated rather than left to xdotool's own wait: a
# window that goes away while xdotool walks the tree (the player makes and
# drops one as it starts) ends that search with an X error.
# usage: wait_for_window REGEX SECONDS
wait_for_window() {
  local regex=$1 deadline=$((SECONDS + $2)) found=""
  while [ -z "$found" ] && [ "$SECONDS" -lt "$deadline" ]; do
    found=$(timeout 10 xdotool search --onlyvisible --name "$regex" 2>/dev/null | sed -n 1p)
    [ -n "$found" ] || sleep 0.2
  done
  echo "$found"
}
