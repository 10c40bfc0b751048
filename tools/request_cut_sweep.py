#!/usr/bin/env python3
"""The game's X connection lost at each request the windowed player makes
once its window is made: a first run of each presentation path (frames put
through shared memory; the GL window's swap on a server without MIT-SHM;
the swap over TCP) records, through a relay that names every request
(tests/Support/x_cut_relay.py), what the player asks of the server in a
short session (the title, the menus, a race; the keyboard focus taken away
and given back by xdotool, keys pressed); then each case runs the same
session and cuts the connection (both sides closed at once, the request
never passed on, as a server that kills its client) at the 1st and at a
later request of each name made after the window's MapWindow, and at the
GetModifierMapping the focus given back brings (the keyboard's state read
again on FocusIn). Cases of their own destroy the game's window first,
through the server (as another program's close does): the run ends through
its shutdown, and a connection is cut at a request that shutdown makes once
the player has said the window is gone (only frames put through shared
memory make requests then: the window's DestroyWindow, the presenter's
MIT-SHM:Detach), or the window's connection is killed as soon as the player
has said so ("killed", on every path: windowkill, whose destroyed window
may be seen before its lost connection).

Each case must end with status 1 and exactly one line "vexel-player: the
window is gone (...)", with no crash (signal, crash report, sanitizer
report), no process of the player's left, and the preferences file (in the
case's own data home) whole. A case counts only once its set-up is seen:
the server running (-noreset) before and after, the relay's display its own
throughout, the moment reached and the cut made at the named request; a
cut whose request never came is "not reached", a failure of the case. A
case whose set-up failed (or that was not reached) is set up once more, and
the line "again NAME: ..." says so; a verdict on the player never is.

    tools/request_cut_sweep.py PLAYER DATA [--paths shm,noshm,tcp] [--case NAME]...
                               [--sample] [--list] [--jobs N] [--keep]

DATA is the game's data folder (build/default/Data). A case's name is
PATH/REQUEST/WHICH, WHICH the occurrence after the map ("1", "37"),
"focus", or "destroyed" (the 1st after the window is said gone; REQUEST
"killed": the connection killed then), e.g. "noshm/GetModifierMapping/focus",
"shm/DestroyWindow/destroyed", "tcp/killed/destroyed"; --case replays one (the
recording is made first all the same, to know the later occurrences).
Status 0 when every case passed.
"""
import argparse
import os
import re
import signal
import shutil
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "Support"))
import sweep_harness as harness  # noqa: E402
from sweep_harness import read_prefs, x_env  # noqa: E402
import x_cut_relay  # noqa: E402

PATHS = ["shm", "noshm", "tcp"]
# The session: RACE, the first vehicle, PLAY, the tutorial tapped through
# (frame, x, y on the 320 x 480 window; the game at a step of 0.1 s).
PRESSES = [(40, 160, 218), (52, 232, 212), (62, 160, 398), (110, 160, 240), (150, 160, 240), (178, 160, 240)]
# The session's steps from outside, each once the frame is pictured: the
# focus taken to the root window and given back, a key.
FOCUS_AT, KEY_AT, RACE_KEY_AT, END_AT = 25, 45, 215, 240
# The suite's (tests/Classes/request_cut_test.sh names the same).
SAMPLE = ["shm/GetModifierMapping/focus", "shm/MIT-SHM:PutImage/1", "noshm/PutImage/1", "shm/XKEYBOARD:GetMap/1",
          "shm/killed/destroyed"]
CRASH = re.compile(r"ERROR: [A-Za-z]+Sanitizer|runtime error:|Segmentation fault|Got a SIG|Native stacktrace|"
                   r"Crash report|crash report|X Error|XIO:|Aborted")
LINE = "vexel-player: the window is gone ("
GL_SWAP = "Window: frames are shown through the GL window's swap"


def start_relay(path, number, cut, log):
    """The relay in front of server NUMBER: on a local socket, or on TCP to
    the server's own TCP port (a client the server sees come over TCP, as
    the player then is)."""
    if path == "tcp":
        import socket

        def connect():
            return socket.create_connection(("127.0.0.1", 6000 + number))
    else:
        def connect():
            import socket
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.connect("/tmp/.X11-unix/X%d" % number)
            return s
    n = 300
    while True:
        n = x_cut_relay.free_number(n, 900)
        try:
            return x_cut_relay.Relay(connect, n, tcp=path == "tcp", cut=cut, log=log)
        except OSError:
            n += 1


def game_window(env):
    out = subprocess.run(["xwininfo", "-root", "-children"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         env=env, timeout=15, text=True).stdout
    found = re.findall(r"^\s+(0x[0-9a-f]+) \"Vexel", out, re.M)
    return found[0] if found else None


def root_window(env):
    out = subprocess.run(["xwininfo", "-root"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env,
                         timeout=15, text=True).stdout
    m = re.search(r"Window id: (0x[0-9a-f]+)", out)
    return m.group(1) if m else None


def processes_of(pid):
    """Every process left of the player's session (it is started in one of
    its own), and any box naming it."""
    left = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = open("/proc/%s/stat" % entry).read()
            cmd = open("/proc/%s/cmdline" % entry, "rb").read().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        if fields[0] == "Z":
            continue
        if int(fields[3]) == pid or cmd.startswith("vexel-message-box --parent %d " % pid):
            left.append(int(entry))
    return left


def stacks(pid):
    """The player's threads' stacks (gdb in batch), for a hang's account."""
    if shutil.which("gdb") is None:
        return "(no gdb)"
    out = subprocess.run(["gdb", "-p", str(pid), "-batch", "-ex", "thread apply all bt 12"], stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, text=True, timeout=120).stdout
    return "\n".join(l for l in out.splitlines() if l.startswith(("#", "Thread")))


def session(player, data, path, folder, cut=None, arm_at_focus=False, destroy=False):
    """Runs the session with the relay (cutting at CUT), and returns what
    happened: a dict of the run's account."""
    os.makedirs(os.path.join(folder, "shots"))
    os.makedirs(os.path.join(folder, "home"))
    xvfb = harness.Server(os.path.join(folder, "xvfb.log"), path, timeout=30)
    number = xvfb.number
    relay_log = open(os.path.join(folder, "relay.log"), "w")
    relay = None
    player_process = None
    result = {"path": path}
    try:
        relay = start_relay(path, number, cut or x_cut_relay.Cut(None, 0, "map"), relay_log)
        real_env = x_env(":%d" % number)
        script = os.path.join(folder, "case.input")
        with open(script, "w") as f:
            f.write("1 tilt 0 0 -1\n")
            for frame, x, y in PRESSES:
                f.write("%d mouse-down %d %d 0\n%d mouse-up %d %d 0\n" % (frame, x, y, frame + 2, x, y))
        env = harness.player_env(folder, relay.display, HOME=os.path.join(folder, "home"),
                                 XDG_CONFIG_HOME=os.path.join(folder, "config"))
        out = open(os.path.join(folder, "player.out"), "w")
        player_process = subprocess.Popen([player, "--data", data, "--size", "320x480", "--fixed-step", "0.1",
                                           "--input-script", script, "--screenshot-every", "5",
                                           os.path.join(folder, "shots"), "--log", os.path.join(folder, "player.log")],
                                          cwd=folder, env=env, stdout=out, stderr=subprocess.STDOUT,
                                          start_new_session=True)
        pid = player_process.pid
        result["pid"] = pid
        shot = lambda n: os.path.exists(os.path.join(folder, "shots", "frame%05d.png" % n))
        steps = [(FOCUS_AT, "focus"), (KEY_AT, "key"), (RACE_KEY_AT, "key"), (END_AT, "end")]
        end = time.time() + 150
        window = None
        while steps and time.time() < end and player_process.poll() is None and not relay.cut_done.is_set():
            frame, step = steps[0]
            if not shot(frame):
                time.sleep(0.05)
                continue
            steps.pop(0)
            window = window or game_window(real_env)
            if step == "focus" and window and destroy:
                subprocess.run(["xdotool", "windowclose", window], env=real_env, timeout=20,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                if cut.name == "killed":
                    # The window's own connection killed once the player has
                    # said the window is gone: windowkill's two losses, the
                    # window's seen first.
                    said_at = time.time() + 30
                    log = os.path.join(folder, "player.log")
                    while time.time() < said_at and player_process.poll() is None:
                        with open(log, errors="replace") as f:
                            if LINE in f.read():
                                relay.arm()
                                relay.kill_connection(0)
                                break
                        time.sleep(0.005)
            elif step == "focus" and window:
                # Away to the root window, and back: a FocusIn the player
                # did not ask for.
                root = root_window(real_env)
                subprocess.run(["xdotool", "windowfocus", root], env=real_env, timeout=20,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                time.sleep(0.5)
                if arm_at_focus:
                    relay.arm()
                subprocess.run(["xdotool", "windowfocus", window], env=real_env, timeout=20,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            elif step == "key" and window:
                subprocess.run(["xdotool", "key", "--window", window, "a"], env=real_env, timeout=20,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        result["server_ran"] = xvfb.running()
        result["session_done"] = not steps
        result["requests"] = list(relay.requests)
        if cut is None or not relay.cut_done.is_set():
            # The recording (or a case whose request never came) ends here.
            result["cut"] = None
            result["moment"] = relay.moment.is_set()
            if player_process.poll() is None:
                player_process.send_signal(signal.SIGTERM)
            try:
                result["status"] = player_process.wait(timeout=60)
            except subprocess.TimeoutExpired:
                result["status"] = None
            result["out"] = open(os.path.join(folder, "player.out")).read()
            return result
        cut_time = time.time()
        try:
            result["status"] = player_process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            result["status"] = None
            result["stacks"] = stacks(pid)
        result["took"] = time.time() - cut_time
        result["cut"] = relay.cut_at
        result["moment"] = relay.moment.is_set()
        result["own"] = relay.still_own()
        result["server_ran"] = result["server_ran"] and xvfb.running()
        time.sleep(0.3)
        result["left"] = processes_of(pid)
        result["out"] = open(os.path.join(folder, "player.out")).read()
        return result
    finally:
        if player_process is not None:
            for p in processes_of(player_process.pid):
                try:
                    os.kill(p, signal.SIGKILL)
                except OSError:
                    pass
            if player_process.poll() is None:
                player_process.kill()
                player_process.wait()
        if relay is not None:
            relay.close()
        relay_log.close()
        xvfb.stop()


def prefs_state(folder):
    """None when the case's preferences file is whole, else what is wrong.
    Once the game has pictured a frame its quit saves them: the file must be
    there; a loss while the window was still being made ends the player
    before the game ever ran, with nothing to save."""
    home = os.path.join(folder, "home", "vexel", "Vexel Racer")
    path = os.path.join(home, "prefs")
    ran = os.path.exists(os.path.join(folder, "shots", "frame00005.png"))
    if not os.path.exists(path):
        return "no preferences file (the quit's save lost)" if ran else None
    try:
        read_prefs(path)
    except (ValueError, IndexError, UnicodeDecodeError, Exception) as e:  # noqa: B014
        return "the preferences file is damaged: %s" % e
    hidden = [n for n in os.listdir(home) if n.startswith(".prefs.")]
    if hidden:
        return "a save cut short left %s" % ", ".join(hidden)
    return None


def judge(name, r, folder):
    """None for a pass, else why not (the set-up's failures named as such)."""
    path, request, which = name.split("/")
    if not r.get("server_ran"):
        return "set-up: the X server did not run through the case"
    if not r.get("moment"):
        return "set-up: the moment was not reached"
    if r.get("cut") is None:
        return "not reached: no %s%s after the window was made" % (
            "" if which == "focus" else "%s. " % which, request)
    if r["cut"][2] != request:
        return "set-up: the cut fell on %s, not %s" % (r["cut"][2], request)
    if not r.get("own"):
        return "set-up: the relay's display was not its own through the case"
    out = r["out"]
    # The window is made before the map: the path it took is said by then.
    if (GL_SWAP in out) != (path != "shm"):
        return "set-up: not on the %s path (%s)" % (path, "the GL swap said" if GL_SWAP in out else "no GL swap said")
    tail = out[-700:].replace("\n", " | ")
    # A native crash report: the frames below the runtime's own handler.
    frames = re.search(r"Native stacktrace:\s*=+\n(.*?)\n\s*\n", out, re.S)
    if frames:
        shown = [l.strip().split(" - ", 1)[-1] for l in frames.group(1).splitlines()
                 if "libmonosgen" not in l and l.strip()]
        tail = "native crash report, frames: %s" % " <- ".join(shown)
    status = r["status"]
    if status is None:
        return "hang: still running 60 s after the cut; stacks:\n%s\noutput: %s" % (r.get("stacks", ""), tail)
    if status < 0:
        got = re.search(r"Got a (SIG[A-Z]+)", out)
        return "killed by %s%s: %s" % (signal.Signals(-status).name,
                                       " after a %s in native code" % got.group(1) if got else "", tail)
    if CRASH.search(out):
        return "a crash or an X library report: %s" % tail
    if status != 1:
        return "exit status %d, expected 1: %s" % (status, tail)
    lines = [l for l in out.splitlines() if l.startswith(LINE)]
    if len(lines) != 1:
        return "%d lines saying the window is gone, expected 1: %s" % (len(lines), tail)
    if r.get("left"):
        return "processes of the player's left: %s" % r["left"]
    bad = prefs_state(folder)
    if bad:
        return bad
    return None


def record(player, data, path, scratch):
    """The names of the requests made after the window's map, each with its
    count, in the order first made."""
    folder = os.path.join(scratch, "record-" + path)
    r = session(player, data, path, folder)
    if not r.get("session_done"):
        raise RuntimeError("the %s recording did not run its session: %s" % (path, r.get("out", "")[-400:]))
    if (GL_SWAP in r["out"]) != (path != "shm"):
        raise RuntimeError("the %s recording did not run on its path: %s" % (path, r["out"][-400:]))
    counts = {}
    for conn, seq, name, after in r["requests"]:
        if after:
            counts[name] = counts.get(name, 0) + 1
    if not counts:
        raise RuntimeError("the %s recording saw no request after the window's map" % path)
    modifier_after_focus = any(n == "GetModifierMapping" for _, _, n, a in r["requests"] if a)
    return counts, modifier_after_focus


def table(recorded):
    names = []
    for path, counts in recorded.items():
        for name, count in counts.items():
            names.append("%s/%s/1" % (path, name))
            if count >= 2:
                names.append("%s/%s/%d" % (path, name, max(2, count // 2)))
        names.append("%s/GetModifierMapping/focus" % path)
        if path == "shm":
            names += ["shm/DestroyWindow/destroyed", "shm/MIT-SHM:Detach/destroyed"]
        names.append("%s/killed/destroyed" % path)
    return names


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("player")
    parser.add_argument("data")
    parser.add_argument("--paths", default=",".join(PATHS))
    parser.add_argument("--case", action="append")
    parser.add_argument("--sample", action="store_true")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--keep", action="store_true", help="keep every case's folder")
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool", "xwininfo"):
        if shutil.which(tool) is None:
            print("%s is not installed (tools/setup.sh installs it)" % tool)
            return 1
    player, data = os.path.abspath(args.player), os.path.abspath(args.data)
    scratch = harness.Scratch("request-cut-sweep-", keep=args.keep)
    if args.sample or args.case:
        chosen = SAMPLE if args.sample else args.case
        # The sample's occurrences are first ones and the focus's: no
        # recording is needed for them.
        if any(not c.endswith(("/1", "/focus", "/destroyed")) for c in chosen):
            paths = sorted({c.split("/")[0] for c in chosen})
            recorded = {}
            for p in paths:
                recorded[p], _ = record(player, data, p, scratch.root)
    else:
        recorded = {}
        for p in args.paths.split(","):
            recorded[p], _ = record(player, data, p, scratch.root)
            print("recorded %s: %d requests of %d names after the map" % (
                p, sum(recorded[p].values()), len(recorded[p])), flush=True)
            for name, count in sorted(recorded[p].items(), key=lambda x: -x[1]):
                print("  %5d %s" % (count, name), flush=True)
        chosen = table(recorded)
    if args.list:
        print("\n".join(chosen))
        scratch.finish(0)
        return 0
    summary = harness.Summary("request cut sweep")

    def attempt(name, folder):
        path, request, which = name.split("/")
        try:
            if which == "focus":
                r = session(player, data, path, folder, x_cut_relay.Cut(request, 1, "armed"), arm_at_focus=True)
            elif which == "destroyed" and request == "killed":
                r = session(player, data, path, folder, x_cut_relay.Cut(request, 1, "armed"), destroy=True)
            elif which == "destroyed":
                said = "log:%s:%s" % (os.path.join(folder, "player.log"), LINE)
                r = session(player, data, path, folder, x_cut_relay.Cut(request, 1, said), destroy=True)
            else:
                r = session(player, data, path, folder, x_cut_relay.Cut(request, int(which), "map"))
            return judge(name, r, folder)
        except Exception as e:  # a fault of the sweep's own is the case's failure, said
            return "the sweep itself failed: %r" % e

    def one(name):
        folder = os.path.join(scratch.root, name.replace("/", "_").replace(":", "-"))
        began = time.time()
        why = attempt(name, folder)
        # A case whose set-up failed (its display taken or removed by another
        # program's, a moment a busy machine did not reach) said nothing of
        # the player: it is set up once more, and that is said. A verdict on
        # the player is never asked again.
        if why and why.startswith(("set-up:", "not reached:", "the sweep itself failed:")):
            print("again %s: its first set-up failed: %s" % (name, why), flush=True)
            if os.path.exists(folder):
                shutil.move(folder, folder + ".first")
            why = attempt(name, folder)
        summary.add(name, why, "%.0f s" % (time.time() - began))
        scratch.done(folder, why)
        scratch.done(folder + ".first", why)

    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        list(pool.map(one, chosen))
    scratch.finish(summary.failed)
    return summary.end()


if __name__ == "__main__":
    sys.exit(main())
