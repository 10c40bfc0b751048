# Sourced by the windowed tests: starts a display of their own and exports
# DISPLAY. Xvfb picks a free number and writes it once ready.
# -noreset: a bare server resets as its last client leaves (its keymap
# compiled again by a program it starts and waits for), and a test that
# starts the player again at once met that reset: on a machine loaded to
# five times its cores it took up to 5.5 s, past the player's 5 s for a
# silent server. A desktop's server always has clients (its window
# manager), so a game started there does not meet a reset.
# usage: start_xvfb SCRATCH [Xvfb options...]
# Sets xvfb_pid, and xvfb_files (the socket files it is bound to, for
# stop_xvfb); calls the caller's fail when the server does not come up.
# (Sourced from a script in tests/*/, by sh or bash.)
sweep_harness="$(cd "$(dirname "$0")/../Support" && pwd)/sweep_harness.py"
start_xvfb() {
  local scratch=$1; shift
  Xvfb -displayfd 3 "$@" -screen 0 640x480x24 -nolisten tcp -noreset 3>"$scratch/display" 2>"$scratch/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 150); do
    [ -s "$scratch/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  local display
  display=$(tr -dc 0-9 <"$scratch/display")
  [ -n "$display" ] || { stop_xvfb; fail "Xvfb could not start: $(cat "$scratch/xvfb.log")"; }
  # A server started with -displayfd writes no lock, and one killed leaves
  # its socket file: what it is bound to is known now, while it runs.
  xvfb_files=$(python3 "$sweep_harness" bound "$xvfb_pid")
  export DISPLAY=":$display"
  unset WAYLAND_DISPLAY
}

# Ends the server started by start_xvfb (stopped or killed already, too)
# and removes the socket files it was bound to once it is gone, never
# another server's. Safe to call when there is none.
stop_xvfb() {
  [ -n "${xvfb_pid:-}" ] || return 0
  # Signalled only while it is this shell's child: a number freed is soon
  # another process's.
  if [ "$(ps -o ppid= -p "$xvfb_pid" 2>/dev/null | tr -d ' ')" = "${BASHPID:-$$}" ]; then
    # One that never said its number may be bound already.
    [ -n "${xvfb_files:-}" ] || xvfb_files=$(python3 "$sweep_harness" bound "$xvfb_pid")
    kill -CONT "$xvfb_pid" 2>/dev/null
    kill -KILL "$xvfb_pid" 2>/dev/null
  fi
  wait "$xvfb_pid" 2>/dev/null
  # shellcheck disable=SC2086
  [ -z "${xvfb_files:-}" ] || python3 "$sweep_harness" remove $xvfb_files
  xvfb_pid="" xvfb_files=""
}

# Prints the first visible window whose name matches REGEX, waiting up to
# SECONDS. The search is repeated rather than left to xdotool's own wait: a
# window that goes away while xdotool walks the tree (the player makes and
# drops one as it starts) ends that search with an X error.
# usage: wait_for_window REGEX SECONDS
wait_for_window() {
  local regex=$1 deadline=$((SECONDS + $2)) found=""
  while [ -z "$found" ] && [ "$SECONDS" -lt "$deadline" ]; do
    found=$(timeout 10 xdotool search --onlyvisible --name "$regex" 2>/dev/null | head -n 1)
    [ -n "$found" ] || sleep 0.2
  done
  echo "$found"
}
