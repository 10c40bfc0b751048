# Sourced by the windowed tests: starts a display of their own and exports
# DISPLAY. Xvfb picks a free number and writes it once ready.
# -noreset: a bare server resets as its last client leaves (its keymap
# compiled again by a program it starts and waits for), and a test that
# starts the player again at once met that reset: on a machine loaded to
# five times its cores it took up to 5.5 s, past the player's 5 s for a
# silent server. A desktop's server always has clients (its window
# manager), so a game started there does not meet a reset.
# usage: start_xvfb SCRATCH [Xvfb options...]
# Sets xvfb_pid (for the caller's clean-up); calls the caller's fail when
# the server does not come up.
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
  [ -n "$display" ] || fail "Xvfb could not start: $(cat "$scratch/xvfb.log")"
  export DISPLAY=":$display"
  unset WAYLAND_DISPLAY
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
