#!/usr/bin/env bash
# The ways the player ends once the engine has started, each run several
# times where a fault came only now and then (a crash at exit came about
# one run in five): an error prints its line and ends with status 1, a
# signal ends with status 0, through the engine's orderly shutdown (a lost
# display connection ends the run where it is noticed, its saves written).
# A crash, a hang or a sanitizer report fails the test, whatever the status.
# usage: player_exits_test.sh <vexel-player> <built data folder> <scratch> [runs]
set -uo pipefail
player=$1 built=$2 scratch=$3 runs=${4:-5}
fail() { echo "FAILED: $*"; exit 1; }
xvfb_pid="" player_pid="" holder=""
cleanup() {
  [ -n "$player_pid" ] && kill "$player_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && stop_xvfb
  [ -n "$holder" ] && kill $holder 2>/dev/null
}
trap cleanup EXIT

rm -rf "$scratch" && mkdir -p "$scratch/empty" "$scratch/data-home" "$scratch/cache-home"
# The runs keep their preferences and caches in homes of the test's own.
export XDG_DATA_HOME="$scratch/data-home" XDG_CACHE_HOME="$scratch/cache-home"
crashed() { grep -Eq "ERROR: [A-Za-z]+Sanitizer|runtime error:|corrupted|Segmentation fault|Got a SIG|Native stacktrace|X Error" "$1"; }

# A UDP port on 127.0.0.1 held by another process, for --net-server.
python3 -c '
import os, socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 0))
with open(sys.argv[1] + ".tmp", "w") as f:
    f.write(str(s.getsockname()[1]))
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
time.sleep(900)
' "$scratch/port" &
holder=$!
for _ in $(seq 100); do [ -s "$scratch/port" ] && break; sleep 0.1; done
[ -s "$scratch/port" ] || fail "no port could be held for the --net-server case"
port=$(cat "$scratch/port")

# <name> <line the run must print> <player arguments...>
expect_error_exit() {
  local name=$1 line=$2; shift 2
  local run out status
  for run in $(seq "$runs"); do
    out=$(timeout 120 "$player" --headless --frames 30 "$@" 2>&1); status=$?
    if grep -Eq "ERROR: [A-Za-z]+Sanitizer|runtime error:|corrupted|Segmentation fault|Got a SIG|Native stacktrace" <<<"$out"; then
      fail "$name (run $run): a crash or a sanitizer report: $out"
    fi
    [ $status -eq 1 ] || fail "$name (run $run): exit status $status, expected 1: $out"
    grep -qF -- "$line" <<<"$out" || fail "$name (run $run): no \"$line\" in: $out"
    grep -q "^frames:" <<<"$out" && fail "$name (run $run): frames ran: $out"
  done
  echo "$name: $runs runs ended with status 1"
}

# The resolver's reason, not only the network layer's "failed".
expect_error_exit "a host that does not exist" "vexel-player: cannot connect to no.such.host.invalid:25000: the name no.such.host.invalid does not resolve (" \
  --data "$built" --net-connect no.such.host.invalid:25000
expect_error_exit "a port already bound" "vexel-player: cannot serve on 127.0.0.1:$port" --data "$built" --net-server "$port"
expect_error_exit "a folder without mainData" "   engine initialization failed" --data "$scratch/empty"

# A port where nothing answers: the request is given up after the engine's
# connection time-out (6 s), which ends the run, however many frames were
# asked for (a networked run keeps to 30 frames a second).
out=$(timeout 120 "$player" --headless --frames 600 --data "$built" --net-connect 127.0.0.1:1 --log "$scratch/refused.log" 2>&1); status=$?
crashed <(echo "$out") && fail "nothing answers: a crash or a sanitizer report: $out"
[ $status -eq 1 ] || fail "nothing answers: exit status $status, expected 1: $out"
grep -qF "vexel-player: cannot connect to 127.0.0.1:1: the connection request to 127.0.0.1:1 was refused or not answered within the connection time-out" <<<"$out" ||
  fail "nothing answers: no reason in: $out"
grep -qF -- "-> applicationWillTerminate()" "$scratch/refused.log" && fail "nothing answers: ended as a quit, not as a failure: $out"
echo "a port where nothing answers: status 1 after the time-out"

# Two games on one screen: the server's window loses the focus to the
# client's as it opens. A paused server answered no one, so the client was
# refused at its time-out; a networked run goes on without the focus. The
# client runs past the time-out (270 frames at 30 a second).
printf '1 focus-lost\n' >"$scratch/unfocused.input"
mkdir -p "$scratch/server-home" "$scratch/client-home"
XDG_DATA_HOME="$scratch/server-home" "$player" --headless --frames 900 --data "$built" --net-server 0 \
  --input-script "$scratch/unfocused.input" >"$scratch/server.out" 2>&1 &
player_pid=$!
for _ in $(seq 300); do grep -q "serving on" "$scratch/server.out" && break; sleep 0.1; done
served=$(sed -n 's/^vexel-player: serving on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$scratch/server.out")
[ -n "$served" ] || fail "unfocused server: it never said its port: $(cat "$scratch/server.out")"
out=$(XDG_DATA_HOME="$scratch/client-home" timeout 120 "$player" --headless --frames 270 --data "$built" \
  --net-connect "127.0.0.1:$served" 2>&1); status=$?
kill "$player_pid" 2>/dev/null; wait "$player_pid" 2>/dev/null; player_pid=""
crashed <(echo "$out") && fail "unfocused server: a crash or a sanitizer report: $out"
[ $status -eq 0 ] || fail "unfocused server: the client ended with status $status: $out"
crashed "$scratch/server.out" && fail "unfocused server: the server crashed: $(cat "$scratch/server.out")"
echo "a server without the focus: its client joined and played"

# A signal while the first level loads ends the run once loading allows,
# through the shutdown, with status 0: an interrupt, a termination request,
# or a hang-up (the terminal the game was started from closed). The player
# is signalled as soon as it says it has begun launching. A load still
# going 5 s after the signal (a sanitized player on a busy machine takes
# that long) is left instead, as the README says: status 0, the one line,
# and the saves written; never a run that ends without either.
left=0
for sig in TERM INT HUP; do
  for run in $(seq "$runs"); do
    rm -f "$scratch/signal.out" "$scratch/signal.log"
    "$player" --headless --data "$built" --log "$scratch/signal.log" >"$scratch/signal.out" 2>&1 &
    player_pid=$!
    for _ in $(seq 1000); do
      grep -q "applicationDidFinishLaunching" "$scratch/signal.log" 2>/dev/null && break
      sleep 0.01
    done
    kill -s "$sig" "$player_pid"
    for _ in $(seq 1200); do kill -0 "$player_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$player_pid" 2>/dev/null && fail "SIG$sig at start-up (run $run): still running after 120 s: $(cat "$scratch/signal.out")"
    wait "$player_pid"; status=$?; player_pid=""
    crashed "$scratch/signal.out" && fail "SIG$sig at start-up (run $run): a crash or a sanitizer report: $(cat "$scratch/signal.out")"
    [ $status -eq 0 ] || fail "SIG$sig at start-up (run $run): exit status $status, expected 0: $(cat "$scratch/signal.out")"
    if grep -q "^vexel-player: stopped by a signal while loading; the loading thread did not finish within 5 s" "$scratch/signal.out"; then
      [ "$(grep -c "^vexel-player: " "$scratch/signal.out")" -eq 1 ] &&
        grep -qF -- "-> saves written; the engine is left to the process's end" "$scratch/signal.log" ||
        fail "SIG$sig at start-up (run $run): the loading thread left, but not the one line and the saves written: $(cat "$scratch/signal.out")"
      left=$((left + 1))
    else
      grep -qF -- "-> applicationWillTerminate()" "$scratch/signal.log" ||
        fail "SIG$sig at start-up (run $run): no shutdown: $(cat "$scratch/signal.out")"
    fi
  done
  echo "SIG$sig at start-up: $runs runs ended with status 0, through the shutdown or ($left so far) with a slow load left"
done

# The game's window, destroyed or its connection killed by another X
# program: Xlib's default handlers would end the process from inside the
# call that noticed, and the exit handlers then ran with the engine alive.
# Now one line says why and the run ends through the shutdown, status 1.
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (tools/setup.sh installs it)"
done
. "$(dirname "$0")/../Support/start_xvfb.sh"
start_xvfb "$scratch"
# A size the screen (640x480) cannot hold opens at the largest of its shape
# that fits, said in one line naming both sizes, and the game is laid out for
# the window it has: it ran off the bottom of the screen, nothing said.
out=$(SDL_VIDEODRIVER=x11 timeout 120 "$player" --data "$built" --size 640x960 --frames 5 --fixed-step 0.05 \
      --screenshot "$scratch/fitted.png" 2>&1); status=$?
[ $status -eq 0 ] || fail "--size 640x960 on a 640x480 screen: exit status $status: $out"
[ "$(grep -c "larger than the screen" <<<"$out")" -eq 1 ] &&
  grep -qxF "Window: 640x960 is larger than the screen (640x480 usable): the window opens at 320x480, the same shape" <<<"$out" ||
  fail "--size 640x960 on a 640x480 screen: not the one line naming both sizes: $out"
size=$(od -An -tx1 -j16 -N8 "$scratch/fitted.png" | tr -d ' \n')
[ "$size" = "00000140000001e0" ] || fail "--size 640x960 on a 640x480 screen: the frame is not 320x480 (IHDR $size): $out"
echo "a size larger than the screen: one line, the window of the same shape that fits"
for how in windowclose windowkill; do
  for run in 1 2; do
    rm -f "$scratch/window.out" "$scratch/window.log"
    SDL_VIDEODRIVER=x11 "$player" --data "$built" --log "$scratch/window.log" >"$scratch/window.out" 2>&1 &
    player_pid=$!
    window=$(wait_for_window '^Vexel$' 60)
    [ -n "$window" ] || fail "$how (run $run): the player's window did not appear: $(cat "$scratch/window.out")"
    # Once frames run: the shutdown then has a whole engine to take down.
    for _ in $(seq 600); do
      grep -q "Creating OpenGLES1.x graphics device" "$scratch/window.log" && break
      sleep 0.1
    done
    sleep 1
    timeout 20 xdotool "$how" "$window" >/dev/null 2>&1
    for _ in $(seq 1200); do kill -0 "$player_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$player_pid" 2>/dev/null && fail "$how (run $run): still running after 120 s: $(cat "$scratch/window.out")"
    wait "$player_pid"; status=$?; player_pid=""
    crashed "$scratch/window.out" && fail "$how (run $run): a crash, an X error exit or a sanitizer report: $(cat "$scratch/window.out")"
    [ $status -eq 1 ] || fail "$how (run $run): exit status $status, expected 1: $(cat "$scratch/window.out")"
    [ "$(grep -c "vexel-player: the window is gone (" "$scratch/window.out")" -eq 1 ] ||
      fail "$how (run $run): not one line saying why: $(cat "$scratch/window.out")"
    # A window closed keeps its connection: the shutdown runs. A killed
    # connection ends the run where its loss is noticed (SDL went on from
    # the replies that never came, and crashed), its saves written; but the
    # window goes with it, and the presenter's connection may be refused
    # the window first: the run then goes into its shutdown, and the loss
    # found there ends it (still one line).
    if [ "$how" = windowclose ]; then
      grep -qF -- "-> applicationWillTerminate()" "$scratch/window.log" ||
        fail "$how (run $run): no shutdown: $(cat "$scratch/window.out")"
    else
      grep -qF -e "-> saves written; the engine is left to the process's end" -e "-> applicationWillTerminate()" \
        "$scratch/window.log" || fail "$how (run $run): neither the saves written nor the shutdown: $(cat "$scratch/window.out")"
    fi
  done
  echo "xdotool $how: the run ended with status 1 and its line"
done

# A display that never answers: one that takes the connection and says
# nothing (a socket nobody serves, as a stopped server's), and one whose
# connection is never taken (a TCP display whose host drops the first
# packets, as a firewall does: here a listener whose queue is full). The
# player used to wait for ever, or two minutes, deaf to Ctrl-C. The wait has
# a time-out, and a signal ends it at once.
python3 -c '
import os, socket, sys, time
def ready(name, display):
    with open(name + ".tmp", "w") as f:
        f.write(display)
    os.rename(name + ".tmp", name)
for number in range(900, 1000):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        s.bind("\0/tmp/.X11-unix/X%d" % number)
    except OSError:
        continue
    s.listen(8)
    ready(sys.argv[1], ":%d" % number)
    break
for number in range(99, 50, -1):
    t = socket.socket()
    try:
        t.bind(("127.0.0.1", 6000 + number))
    except OSError:
        continue
    t.listen(0)
    fillers = []
    for _ in range(4):
        f = socket.socket()
        f.setblocking(False)
        try:
            f.connect(("127.0.0.1", 6000 + number))
        except BlockingIOError:
            pass
        fillers.append(f)
    ready(sys.argv[2], "127.0.0.1:%d" % number)
    break
time.sleep(900)
' "$scratch/silent" "$scratch/unreached" &
holder="$holder $!"
for _ in $(seq 100); do [ -s "$scratch/silent" ] && [ -s "$scratch/unreached" ] && break; sleep 0.1; done
[ -s "$scratch/silent" ] && [ -s "$scratch/unreached" ] || fail "no silent display could be made"
for kind in silent unreached; do
  display=$(cat "$scratch/$kind")
  case $kind in
    silent) what="a display that takes the connection and stays silent" ;;
    *) what="a display that never takes the connection" ;;
  esac
  start=$SECONDS
  out=$(DISPLAY=$display env -u SDL_VIDEODRIVER timeout 60 "$player" --data "$built" 2>&1); status=$?
  crashed <(echo "$out") && fail "$what: a crash or a sanitizer report: $out"
  [ $status -eq 1 ] || fail "$what: exit status $status, expected 1: $out"
  grep -qF "vexel-player: no display server answers at DISPLAY=$display (the X display $display did not answer within 5 s)." <<<"$out" ||
    fail "$what: not the time-out's line: $out"
  [ $((SECONDS - start)) -lt 20 ] || fail "$what: given up after $((SECONDS - start)) s"
  echo "$what: given up after the time-out with status 1"
  DISPLAY=$display env -u SDL_VIDEODRIVER "$player" --data "$built" >"$scratch/$kind.out" 2>&1 &
  player_pid=$!
  # Signalled once it is waiting on the display (it holds a socket): a
  # background job starts with SIGINT ignored, so one sent before the
  # player's own handler is in place would be lost on a slow machine. The
  # handler is in place before the socket is made, and the player counts
  # the server's silence from the connection: sent at once, the signal
  # comes well within the time-out however slowly the player started.
  for _ in $(seq 600); do
    grep -q 'socket:' <<<"$(ls -l "/proc/$player_pid/fd" 2>/dev/null)" && break
    sleep 0.1
  done
  kill -INT "$player_pid"
  for _ in $(seq 100); do kill -0 "$player_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$player_pid" 2>/dev/null && fail "SIGINT while waiting on $what: still running 10 s after: $(cat "$scratch/$kind.out")"
  wait "$player_pid"; status=$?; player_pid=""
  crashed "$scratch/$kind.out" && fail "SIGINT while waiting on $what: a crash or a sanitizer report: $(cat "$scratch/$kind.out")"
  [ $status -eq 0 ] || fail "SIGINT while waiting on $what: exit status $status, expected 0: $(cat "$scratch/$kind.out")"
  grep -qF "vexel-player: stopped by a signal while waiting for the display server" "$scratch/$kind.out" ||
    fail "SIGINT while waiting on $what: no line: $(cat "$scratch/$kind.out")"
  echo "SIGINT while waiting on $what: the run ended at once with status 0"
done
# A display that answers the player's search and then falls silent (a
# server stopped) or is gone (a server killed) while the player reads its
# input script, before the window is made: the window's start was given up,
# said without the player's name, and a signal during that wait ended the
# run with status 1. One line now: the display's loss, status 1; or,
# signalled, the signal's, status 0. The search's connection is kept for
# the window (its close left a bare server with no client, and the server
# reset under the window's start): the relay says when a connection came
# with every earlier one of the player's closed.
late_display() {
exec python3 -c '
import os, signal, socket, sys, threading, time
real = "/tmp/.X11-unix/X" + sys.argv[2].lstrip(":")
now = threading.Event()
clients = []
ends = []
def mark(suffix):
    open(sys.argv[1] + suffix, "a").close()
def closed_by_client(c):
    import select
    p = select.poll()
    p.register(c, select.POLLRDHUP)
    return bool(p.poll(0))
def cut():
    for c in ends:
        try:
            c.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
    try:
        s.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
def act(*_):
    now.set()
    if sys.argv[3] == "gone":
        cut()
signal.signal(signal.SIGUSR1, act)
def relay(a, b, from_client):
    while True:
        try:
            data = a.recv(65536)
        except OSError:
            data = b""
        if not data:
            for c in (a, b):
                try:
                    c.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
            return
        if now.is_set():
            # Silent: nothing goes on; a request now is the player waiting.
            if from_client:
                mark(".held")
            continue
        try:
            b.sendall(data)
        except OSError:
            pass
for number in range(900, 1000):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        s.bind("\0/tmp/.X11-unix/X%d" % number)
    except OSError:
        continue
    s.listen(8)
    with open(sys.argv[1] + ".tmp", "w") as f:
        f.write(":%d" % number)
    os.rename(sys.argv[1] + ".tmp", sys.argv[1])
    break
while True:
    try:
        client, _ = s.accept()
    except OSError:
        s.close()
        while True:
            time.sleep(900)
    if now.is_set():
        if sys.argv[3] == "gone":
            client.close()
            continue
        mark(".held")
        ends.append(client)
        continue
    # The kernel says at once whether the player closed its end, however
    # late the relays look.
    if clients and all(closed_by_client(c) for c in clients):
        mark(".dropped")
    clients.append(client)
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.connect(real)
    ends.extend((client, server))
    for a, b, c in ((client, server, True), (server, client, False)):
        threading.Thread(target=relay, args=(a, b, c), daemon=True).start()
' "$@"
}
echo "1 tilt 0 0 -1" >"$scratch/late.input"
for case in kept:none silent:none silent:INT gone:none; do
  way=${case%:*} signal=${case#*:}
  rm -f "$scratch/late" "$scratch/late.held" "$scratch/late.dropped" "$scratch/late.fifo" "$scratch/late.reading" "$scratch/late.go"
  mkfifo "$scratch/late.fifo"
  late_display "$scratch/late" "$DISPLAY" "$way" &
  late_pid=$!
  holder="$holder $late_pid"
  for _ in $(seq 100); do [ -s "$scratch/late" ] && break; sleep 0.1; done
  [ -s "$scratch/late" ] || fail "no display $way after the search could be made"
  late=$(cat "$scratch/late")
  # The script is given once the player reads it: the search is over, the
  # window not begun.
  timeout 120 bash -c 'exec 7>"$1"; : >"$2"; while [ ! -e "$3" ]; do sleep 0.05; done; cat "$4" >&7' _ \
    "$scratch/late.fifo" "$scratch/late.reading" "$scratch/late.go" "$scratch/late.input" &
  feeder=$!
  holder="$holder $feeder"
  frames=()
  [ "$way" = kept ] && frames=(--frames 20)
  DISPLAY=$late SDL_VIDEODRIVER=x11 "$player" --data "$built" --input-script "$scratch/late.fifo" "${frames[@]}" >"$scratch/late.out" 2>&1 &
  player_pid=$!
  for _ in $(seq 600); do [ -e "$scratch/late.reading" ] && break; sleep 0.1; done
  [ -e "$scratch/late.reading" ] || fail "$case after the search: the player never read its script: $(cat "$scratch/late.out")"
  [ "$way" = kept ] || kill -USR1 "$late_pid"
  : >"$scratch/late.go"
  if [ $signal != none ]; then
    for _ in $(seq 600); do [ -e "$scratch/late.held" ] && break; sleep 0.1; done
    [ -e "$scratch/late.held" ] || fail "$case after the search: the player never waited on the display: $(cat "$scratch/late.out")"
    kill -$signal "$player_pid"
  fi
  for _ in $(seq 300); do kill -0 "$player_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$player_pid" 2>/dev/null && fail "$case after the search: still running 30 s after: $(cat "$scratch/late.out")"
  wait "$player_pid"; status=$?; player_pid=""
  crashed "$scratch/late.out" && fail "$case after the search: a crash or a sanitizer report: $(cat "$scratch/late.out")"
  [ -e "$scratch/late.dropped" ] && fail "$case: the player left the server with none of its connections between the search and the window"
  case $case in
    kept:none) expected=0 line="" ;;
    silent:none) expected=1 line="vexel-player: the window is gone (the X display $late did not answer within 5 s)" ;;
    silent:INT) expected=0 line="vexel-player: stopped by a signal while waiting for the display server (" ;;
    *) expected=1 line="vexel-player: the window is gone (" ;;
  esac
  [ $status -eq $expected ] || fail "$case after the search: exit status $status, expected $expected: $(cat "$scratch/late.out")"
  if [ -n "$line" ]; then
    [ "$(grep -c "^vexel-player: " "$scratch/late.out")" -eq 1 ] && grep -qF "$line" "$scratch/late.out" ||
      fail "$case after the search: not the one line \"$line\": $(cat "$scratch/late.out")"
  fi
  kill "$late_pid" "$feeder" 2>/dev/null
  wait "$late_pid" "$feeder" 2>/dev/null
done
echo "a display kept from the search to the window; silent or gone after the search: one line, status 1; signalled, status 0"
# A limit on processes and threads that leaves the player too few is said in
# one line naming it, with status 1: the managed runtime aborted with a crash
# report under the smallest, and the others ended blaming the first level.
# Root is not held to the limit: its runs are an ordinary user's. Their homes
# are the test's, open to that user, and go with the test however it ends.
limit_home="$scratch/limit-homes"
mkdir -p "$limit_home" && chmod 777 "$limit_home"
sleepers=()
cleanup_limits() {
  [ ${#sleepers[@]} -gt 0 ] && kill "${sleepers[@]}" 2>/dev/null
  rm -rf "$limit_home"
}
trap 'cleanup; cleanup_limits' EXIT
as_user=()
[ "$(id -u)" -eq 0 ] && as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
# The runs' own set-up first: a player the user cannot reach (a folder on its
# way closed to others, as a temporary folder is) fails every run with
# "Permission denied", which says nothing of the limit.
"${as_user[@]}" test -x "$player" -a -r "$built/mainData" -a -w "$limit_home" ||
  fail "process limits: the user the runs take ($("${as_user[@]}" id -un 2>/dev/null)) cannot reach $player, $built or $limit_home: a folder on the way is closed to others"
# <prefix...> -- <prlimit options...>: a headless run of the ordinary user's,
# its output in $out and its status in $status.
limited_run() {
  local prefix=()
  while [ "$1" != "--" ]; do prefix+=("$1"); shift; done; shift
  out=$(timeout 120 "${prefix[@]}" env XDG_DATA_HOME="$limit_home/data" XDG_CACHE_HOME="$limit_home/cache" \
        XDG_RUNTIME_DIR="$limit_home/runtime" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
        prlimit "$@" "$player" --data "$built" --headless --frames 30 2>&1); status=$?
  if grep -Eq "ERROR: [A-Za-z]+Sanitizer|runtime error:|corrupted|Segmentation fault|Got a SIG|Native stacktrace" <<<"$out"; then
    fail "$what: a crash or a sanitizer report: $out"
  fi
}
# <what> <limit>: status 1 and one line of the player's, naming the limit.
expect_limit_named() {
  [ $status -eq 1 ] || fail "$1: exit status $status, expected 1: $out"
  [ "$(grep -c "^vexel-player: " <<<"$out")" -eq 1 ] && grep -q "^vexel-player: .*(RLIMIT_NPROC, ulimit -u) is $2," <<<"$out" ||
    fail "$1: not one line naming the limit: $out"
}
# What a start needs here is what the player says at the smallest limit (it
# runs 5 threads beside the main one and 3 a core it may use: under
# `taskset -c 0` 9, on two cores 12). The start's own need less one passed
# the player's first check once and ended in four lines, the limit's last
# and without the player's name; 17 did too.
what="process limit 1"; limited_run "${as_user[@]}" -- --nproc=1
expect_limit_named "$what" 1
need=$(sed -n 's/^vexel-player: .*(a start here needs \([0-9]*\) of them at once.*/\1/p' <<<"$out")
[ -n "$need" ] || fail "process limit 1: the line does not say what a start needs: $out"
limits="2 $((need / 2)) $((need - 1))"
[ $((need - 1)) -gt 17 ] && limits="$limits 17"
for n in $limits; do
  what="process limit $n"; limited_run "${as_user[@]}" -- --nproc=$n
  expect_limit_named "$what" "$n"
done
# The kernel holds the user to the limit however it is seen from inside: as
# root of a user namespace of its own (a rootless container), and in a PID
# namespace whose /proc shows none of the user's processes outside it (here
# 6, which take most of the limit). The line said the system's words.
if "${as_user[@]}" unshare -r true 2>/dev/null; then
  what="process limit 3 in a user namespace"; limited_run "${as_user[@]}" unshare -r -- --nproc=3
  expect_limit_named "$what" 3
  namespaces="a user namespace, "
fi
if [ "$(id -u)" -eq 0 ]; then
  for _ in 1 2 3 4 5 6; do "${as_user[@]}" sleep 300 & sleepers+=($!); done
  what="process limit 9 in a PID namespace"; limited_run unshare --pid --fork --mount-proc --kill-child "${as_user[@]}" -- --nproc=9
  kill "${sleepers[@]}" 2>/dev/null; wait "${sleepers[@]}" 2>/dev/null; sleepers=()
  expect_limit_named "$what" 9
  namespaces="${namespaces}a PID namespace, "
fi
# Each thread's default stack larger than the memory (ulimit -s 64 GiB): the
# start's threads are refused for that, as root and as the ordinary user,
# and the one line says the system's words, never the process limit (it was
# named for every EAGAIN, and the player then hung in the managed runtime).
# The address sanitizer's runtime does not take such a stack: not there.
stacks=""
sanitized=""
# Decided from ldd's whole list: a reader that leaves at its first match
# (grep -q) can kill ldd before it is done, and the pipe's status then says
# "not sanitized" under pipefail.
libraries=$(ldd "$player") || { echo "ldd could not list the libraries of $player"; exit 1; }
grep -q libasan <<<"$libraries" && sanitized=yes
if [ -z "$sanitized" ]; then
  for who in root user; do
    run_as=(); [ $who = user ] && run_as=("${as_user[@]}")
    what="a 64 GiB stack as $who"; limited_run "${run_as[@]}" -- --stack=$((64 << 30))
    [ $status -eq 1 ] || fail "$what: exit status $status, expected 1: $out"
    [ "$(grep -c "^vexel-player: " <<<"$out")" -eq 1 ] &&
      grep -q "^vexel-player: cannot start the threads the engine and its scripts start with: Resource temporarily unavailable; the player cannot go on$" <<<"$out" ||
      fail "$what: not the one line with the system's words: $out"
    stacks="$stacks $who"
  done
fi
echo "process limits 1 $limits (a start needs $need), ${namespaces}said in one line, status 1"
[ -n "$stacks" ] && echo "a 64 GiB stack as$stacks: said in one line, status 1"

# An address-space limit (ulimit -v) too small for a start is said in one
# line naming it and what a start needs here, status 1; a limit of that need
# runs the game. Below it the runtime crashed, the audio kit aborted, the GL
# driver's loader blamed a missing file, or the loading thread spun for ever
# in the runtime's allocator, deaf to SIGTERM. The address sanitizer's
# runtime cannot start under such a limit at all: not there.
if [ -z "$sanitized" ]; then
  what="an address-space limit of 128 MiB"; limited_run -- --as=$((128 << 20))
  [ $status -eq 1 ] && [ "$(grep -c "^vexel-player: " <<<"$out")" -eq 1 ] &&
    grep -q "^vexel-player: cannot start the engine and its scripts: the address-space limit (RLIMIT_AS, ulimit -v) is 128 MiB, and a start here needs [0-9]* MiB; the player cannot go on$" <<<"$out" ||
    fail "$what: not status 1 and the one line naming the limit and the need (status $status): $out"
  room=$(sed -n 's/.* a start here needs \([0-9]*\) MiB;.*/\1/p' <<<"$out")
  what="an address-space limit of 1 MiB less than the need"; limited_run -- --as=$(((room - 1) << 20))
  [ $status -eq 1 ] && grep -q "limit (RLIMIT_AS, ulimit -v) is $((room - 1)) MiB, and a start here needs $room MiB;" <<<"$out" ||
    fail "$what: not refused with the one line (status $status): $out"
  what="an address-space limit of the need ($room MiB)"; limited_run -- --as=$((room << 20))
  [ $status -eq 0 ] && grep -q "^frames: 30," <<<"$out" && ! grep -q "^vexel-player: " <<<"$out" ||
    fail "$what: the game did not run (status $status): $out"
  echo "an address-space limit below what a start needs ($room MiB) said in one line, status 1; the need runs"
fi

# A loading thread that never comes back (stuck where nothing can stop it,
# as in the runtime's allocator with no room left) held the main thread's
# wait for the first level: SIGTERM, SIGINT and SIGHUP were never answered.
# The thread has a few seconds after the signal to finish, then the run
# ends without it (status 0, one line), its outputs and saves written. A
# stand-in for fopen holds the loading thread on the shared assets for good.
stall=$(dirname "$player")/tests/Support/libvexel_stall_shim.so
if [ -z "$sanitized" ] && [ -e "$stall" ]; then
  rm -f "$scratch/stalled" "$scratch/stall.log"
  LD_PRELOAD="$stall" VEXEL_STALL_OPEN=sharedassets0.assets VEXEL_STALL_NOTE="$scratch/stalled" \
    "$player" --data "$built" --headless --frames 30 --log "$scratch/stall.log" >"$scratch/stall.out" 2>&1 &
  player_pid=$!
  for _ in $(seq 600); do [ -e "$scratch/stalled" ] && break; kill -0 "$player_pid" 2>/dev/null || break; sleep 0.1; done
  [ -e "$scratch/stalled" ] || fail "a stuck loading thread: the loading thread never opened the shared assets: $(cat "$scratch/stall.out")"
  kill -TERM "$player_pid"
  start=$SECONDS
  for _ in $(seq 300); do kill -0 "$player_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$player_pid" 2>/dev/null && fail "SIGTERM with a stuck loading thread: still running 30 s after: $(cat "$scratch/stall.out")"
  wait "$player_pid"; status=$?; player_pid=""
  crashed "$scratch/stall.out" && fail "SIGTERM with a stuck loading thread: a crash: $(cat "$scratch/stall.out")"
  [ $status -eq 0 ] && [ "$(grep -c "^vexel-player: " "$scratch/stall.out")" -eq 1 ] &&
    grep -q "^vexel-player: stopped by a signal while loading; the loading thread did not finish within 5 s" "$scratch/stall.out" ||
    fail "SIGTERM with a stuck loading thread: not status 0 and the one line (status $status): $(cat "$scratch/stall.out")"
  echo "SIGTERM with a stuck loading thread: ended $((SECONDS - start)) s after, status 0, one line"
fi
echo "player exits: all cases passed"
