#!/usr/bin/env python3
"""The message boxes as a person answers them: each kind of box x how it was
opened (an instant click, a click held 50, 150 and 500 ms, a key, a press
released outside the button) x how it is answered (a click and a held click
on each of its buttons, Return, Escape, Space, the window manager's close),
on a bare X server, under a small window manager (evilwm), under the
same window manager stopped for a second as each box is answered (a slow
one acting late on the box's close: "evilwm-slow"), and on bare servers of
two screens (the screens' layouts in SCREENS: DISPLAY naming either screen,
the other smaller or larger; a press is released on the other screen in
place of outside the window). The window and
its boxes are the player's own (vexel-box-probe); input is driven by xdotool
with buttons held as a hand holds them (mousedown, a pause, mouseup).

Each case passes when the box takes the answer (a click gives its button, a
key or the close gives the cancelling one), goes away, the game counts no
button or key held afterwards, its next click arrives whole, and the game's
window has the keyboard after it. On two screens the box also opens on the
game window's screen and lies whole on it.

    tools/box_sweep.py BUILD [--wm none|evilwm|evilwm-slow|two-screens|all] [--kind K] [--sample]
                             [--case NAME]... [--display N] [--list]

BUILD holds vexel-box-probe and vexel-message-box. --case replays one case
by its name as printed (e.g. "evilwm/question/held150/held-click-1").
--sample runs the few cases the suite runs. Status 0 when every case
passed.
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "Support"))
import sweep_harness as harness  # noqa: E402
from sweep_harness import xdo, top_windows, geometry, button_centre, close_window  # noqa: E402

KINDS = {"notice": ["OK"], "question": ["Cancel", "Reset"], "wallpaper": ["Cancel", "Save"]}
OPENS = ["click", "held50", "held150", "held500", "key", "released-outside"]
KEYS = ["Return", "Escape", "space"]
# A press released outside the window, the box then answered by a key, after
# a case before it on the same window: the next click on the game was
# reported where the box had been opened.
SAMPLE = ["none/question/held150/held-click-1", "evilwm/wallpaper/held150/click-1",
          "evilwm/wallpaper/released-outside/Return", "none/notice/key/space", "evilwm-slow/question/key/Escape",
          "evilwm-slow/notice/click/close"]
# Two screens' sizes and the screen DISPLAY names: a game on the larger
# screen had its box on the smaller one, and lying off it.
SCREENS = {"screens-big-small.1": ("640x480x24", "400x300x24", 1), "screens-big-small.0": ("640x480x24", "400x300x24", 0),
           "screens-small-big.1": ("480x360x24", "640x480x24", 1)}
WMS = ["none", "evilwm", "evilwm-slow"] + sorted(SCREENS)
WINDOW_AT = (100, 100)
WINDOW_SIZE = (320, 240)


def answers(kind):
    out = []
    for i in range(len(KINDS[kind])):
        out += ["click-%d" % i, "held-click-%d" % i]
    return out + KEYS + ["close"]


def expected(answer):
    m = re.match(r"(held-)?click-(\d+)$", answer)
    return int(m.group(2)) if m else 0


def cases(wms, kinds):
    for wm in wms:
        for kind in kinds:
            for how in OPENS:
                for answer in answers(kind):
                    yield "%s/%s/%s/%s" % (wm, kind, how, answer)


def hold(button_ms):
    xdo("mousedown", 1)
    time.sleep(button_ms / 1000.0)
    xdo("mouseup", 1)


class Probe:
    """The probe's process and the lines it printed, read as they come."""

    def __init__(self, build, kind, env):
        self.lines = []
        self.window = 0
        self.lock = threading.Lock()
        self.process = subprocess.Popen([os.path.join(build, "vexel-box-probe"), "--kind", kind, "--seconds", "900"],
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            with self.lock:
                self.lines.append(line.rstrip("\n"))

    def wait_for(self, pattern, seconds, start=0):
        """The first line from `start` on matching pattern, and its index."""
        end = time.time() + seconds
        while time.time() < end:
            with self.lock:
                for i in range(start, len(self.lines)):
                    m = re.match(pattern, self.lines[i])
                    if m:
                        return m, i
            if self.process.poll() is not None:
                time.sleep(0.2)
                with self.lock:
                    for i in range(start, len(self.lines)):
                        m = re.match(pattern, self.lines[i])
                        if m:
                            return m, i
                return None, len(self.lines)
            time.sleep(0.02)
        return None, len(self.lines)

    def count(self):
        with self.lock:
            return len(self.lines)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()


def find_box(title, seconds):
    end = time.time() + seconds
    while time.time() < end:
        for window, name in top_windows():
            if name == title:
                g = geometry(window)
                if g:
                    return window, g
        # Under a window manager the box is a child of its frame.
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, timeout=15, text=True).stdout.split()
        if out:
            window = hex(int(out[0]))
            g = geometry(window)
            if g:
                return window, g
        time.sleep(0.05)
    return None, None


def box_gone(window, seconds):
    end = time.time() + seconds
    while time.time() < end:
        g = subprocess.run(["xwininfo", "-id", window], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                           timeout=15, text=True)
        if g.returncode != 0 or "IsViewable" not in g.stdout:
            return True
        time.sleep(0.05)
    return False


def stopped(pid, seconds):
    end = time.time() + seconds
    while time.time() < end:
        try:
            with open("/proc/%d/stat" % pid) as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "T":
                    return True
        except OSError:
            return False
        time.sleep(0.01)
    return False


def window_screen(window):
    """The number of the screen the window is on, or None."""
    m = re.search(r"\(screen: (\d+)\)", xdo("getwindowgeometry", window))
    return int(m.group(1)) if m else None


def run_case(probe, name, title, labels, wm_process=None):
    """None when the case passed, else what went wrong."""
    wm, kind, how, answer = name.split("/")
    start = probe.count()
    # Where the game's window is (a window manager may have placed it).
    g = geometry(hex(probe.window)) if probe.window else None
    wx, wy = (g["x"], g["y"]) if g else WINDOW_AT
    # On two screens every place is on the game's screen, wherever the
    # pointer was left.
    screen = window_screen(probe.window) if wm in SCREENS else None
    if wm in SCREENS and screen is None:
        return "the game's window is on no screen xdotool knows"

    def move(x, y):
        xdo("mousemove", *(["--screen", screen] if screen is not None else []), x, y)

    # The press lands on the game's "button": the left half of its window.
    press_at = (wx + 60, wy + 120)
    move(*press_at)
    time.sleep(0.05)
    if how == "click":
        xdo("click", 1)
    elif how.startswith("held"):
        hold(int(how[4:]))
    elif how == "key":
        xdo("key", "b")
    elif how == "released-outside":
        xdo("mousedown", 1)
        time.sleep(0.15)
        if screen is not None:
            xdo("mousemove", "--screen", 1 - screen, 10, 10)
        else:
            xdo("mousemove", 600, 460)
        time.sleep(0.05)
        xdo("mouseup", 1)
    m, at = probe.wait_for(r"box ", 10, start)
    if not m:
        return "no box was asked for (the press did not reach the game)"
    window, g = find_box(title, 10)
    if window is None:
        return "the box did not show"
    if screen is not None:
        on = window_screen(window)
        size = [int(v) for v in SCREENS[wm][screen].split("x")[:2]]
        if on != screen:
            return "the box opened on screen %s, the game's window is on %d" % (on, screen)
        if g["x"] < 0 or g["y"] < 0 or g["x"] + g["w"] > size[0] or g["y"] + g["h"] > size[1]:
            return "the box lies off its screen (%dx%d): %s" % (size[0], size[1], g)
    time.sleep(0.2)
    slowed = wm == "evilwm-slow" and wm_process is not None
    if slowed:
        wm_process.send_signal(signal.SIGSTOP)
        # Counted as slowed only once it is seen stopped.
        if not stopped(wm_process.pid, 2):
            wm_process.send_signal(signal.SIGCONT)
            return "the window manager was not seen stopped"
    if answer.startswith("click-") or answer.startswith("held-click-"):
        x, y = button_centre(g, labels, expected(answer))
        move(x, y)
        time.sleep(0.05)
        if answer.startswith("held-"):
            hold(150)
        else:
            xdo("click", 1)
    elif answer in KEYS:
        xdo("key", answer)
    elif answer == "close":
        close_window(window)
    m, at = probe.wait_for(r"answer (-?\d+) held (\d+) (\d+)", 10, at)
    if slowed:
        time.sleep(1.0)
        wm_process.send_signal(signal.SIGCONT)
        time.sleep(0.3)
    if not m:
        return "the box took no answer within 10 s"
    if int(m.group(1)) != expected(answer):
        return "answered %s, expected %d" % (m.group(1), expected(answer))
    if not box_gone(window, 5):
        return "the box stayed on the screen"
    # Whatever was held when the box opened has ended for the game by its
    # next frames; the next click on the game arrives whole.
    time.sleep(0.3)
    move(wx + 260, wy + 120)
    time.sleep(0.05)
    after = probe.count()
    xdo("click", 1)
    check, at2 = probe.wait_for(r"check (\d+) (\d+)", 5, after)
    up, _ = probe.wait_for(r"up 0 ", 5, at2)
    if not check or not up:
        with probe.lock:
            seen = probe.lines[start:]
        return "the next click on the game did not arrive whole: %s" % seen
    if check.group(1) != "0" or check.group(2) != "0":
        with probe.lock:
            seen = probe.lines[start:at2]
        return "the game still counted %s buttons and %s keys held after the box: %s" % (check.group(1), check.group(2), seen)
    focus = xdo("getwindowfocus", "-f").strip()
    if probe.window and focus != str(probe.window):
        return "the game's window has not the keyboard after the box and a click (%s has it)" % (focus or "nothing")
    return None


def start_display(number, wm, folder):
    """An Xvfb (on `number`, or on a free number it picks when None) and the
    window manager asked for: the server, the window manager's process (or
    None) and the display's name. Without -noreset a bare server resets
    each time its last client leaves (a search that ran before the player
    connected did), and a loaded machine stretched the reset past the
    player's 5 s for a silent server. A server that does not start raises
    harness.NotStarted; a window manager that does not run, RuntimeError
    (its server stopped)."""
    screens = SCREENS[wm][:2] if wm in SCREENS else ("640x480x24",)
    log = os.path.join(folder, "xvfb.log")
    server = harness.Server(log, "shm", number, screens, timeout=15, append=True)
    name = server.display
    if wm in SCREENS:
        name += ".%d" % SCREENS[wm][2]
    wm_process = None
    if wm.startswith("evilwm"):
        with open(log, "a") as out:
            # Without a font it can load ("variable", its default, is not
            # among the core fonts installed) evilwm exits at once, and every
            # case ran on a bare server while counting as a window manager's.
            wm_process = subprocess.Popen(["evilwm", "-display", name, "-fn", "fixed"], stdout=out, stderr=out)
        why = wm_not_running(wm_process, name, 10)
        if why:
            wm_process.kill()
            wm_process.wait()
            server.stop()
            raise RuntimeError("the window manager is not running on %s: %s" % (name, why))
    return server, wm_process, name


def wm_not_running(process, display, seconds):
    """None once the window manager runs on the display (its process alive
    and its check window named on the root window), else why not."""
    end = time.time() + seconds
    while True:
        if process.poll() is not None:
            return "it exited with status %d" % process.returncode
        out = subprocess.run(["xprop", "-display", display, "-root", "_NET_SUPPORTING_WM_CHECK"], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, timeout=15, text=True).stdout
        m = re.search(r"window id # (0x[0-9a-f]+)", out)
        if m and subprocess.run(["xwininfo", "-display", display, "-id", m.group(1)], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, timeout=15).returncode == 0:
            return None
        if time.time() > end:
            return "no check window on the root window after %d s" % seconds
        time.sleep(0.1)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--wm", choices=WMS + ["two-screens", "all"], default="all")
    parser.add_argument("--kind", choices=sorted(KINDS))
    parser.add_argument("--sample", action="store_true")
    parser.add_argument("--case", action="append")
    parser.add_argument("--display", type=int, help="the display number to use (default: a free one)")
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args()
    # What the sweep cannot use is said in a line, before any display starts.
    for program in ("vexel-box-probe", "vexel-message-box"):
        if not os.path.isfile(os.path.join(args.build, program)):
            parser.error("%s has no %s (build it first, or name the build folder)" % (args.build, program))
    known = set(cases(WMS, sorted(KINDS)))
    unknown = [c for c in args.case or [] if c not in known]
    if unknown:
        parser.error("no case is named %s (--list prints them)" % ", ".join(unknown))
    wms = WMS if args.wm == "all" else sorted(SCREENS) if args.wm == "two-screens" else [args.wm]
    chosen = args.case or (SAMPLE if args.sample else list(cases(wms, [args.kind] if args.kind else sorted(KINDS))))
    if args.list:
        print("\n".join(chosen))
        return 0
    for tool in ("Xvfb", "xdotool", "xwininfo", "xprop") + (("evilwm",) if any(c.startswith("evilwm") for c in chosen) else ()):
        if shutil.which(tool) is None:
            print("%s is not installed (tools/setup.sh installs it)" % tool)
            return 1
    scratch = harness.Scratch("box-sweep-")
    summary = harness.Summary("box sweep")
    by_group = {}
    for name in chosen:
        wm, kind = name.split("/")[:2]
        by_group.setdefault((wm, kind), []).append(name)
    for (wm, kind), names in sorted(by_group.items()):
        # The group's folder: its server's and window manager's logs (a
        # window manager that exited said why only there) and the probe's
        # homes.
        folder = scratch.case("%s-%s" % (wm, kind))
        failed_before = summary.failed
        try:
            try:
                server, wm_process, display = start_display(args.display, wm, folder)
            except RuntimeError as e:
                # A set-up that failed is set up once more on a new server
                # (seen once on a loaded machine: the window manager could
                # not open the display Xvfb had just named); no case has run
                # yet, so none is retried.
                print("set-up of %s/%s failed (%s); once more on a new server" % (wm, kind, e), flush=True)
                server, wm_process, display = start_display(args.display, wm, folder)
        except (RuntimeError, harness.NotStarted) as e:
            for name in names:
                summary.add(name, str(e))
            scratch.done(folder, str(e))
            continue
        env = harness.player_env(folder, display, VEXEL_PLAYER_MODULES=os.path.abspath(args.build))
        os.environ["DISPLAY"] = env["DISPLAY"]
        probe = None
        try:
            for name in names:
                if probe is None or probe.process.poll() is not None:
                    if probe:
                        probe.stop()
                    probe = Probe(args.build, kind, env)
                    shown = probe.wait_for(r"window (\d+)", 20)[0]
                    probe.window = int(shown.group(1)) if shown else 0
                    if not shown:
                        summary.add(name, "the probe's window did not open: %s" % probe.lines[-5:])
                        probe.stop()
                        probe = None
                        continue
                    time.sleep(0.5)
                title = "Probe " + kind
                # A case counts as the window manager's only while it runs.
                why = wm_not_running(wm_process, display, 0) if wm_process else None
                if why:
                    summary.add(name, "the window manager is not running: " + why)
                    continue
                try:
                    why = run_case(probe, name, title, KINDS[kind], wm_process)
                except subprocess.TimeoutExpired as e:
                    why = "a tool did not answer: %s" % e
                # ... and it ran through the case, too.
                if not why and wm_process:
                    gone = wm_not_running(wm_process, display, 0)
                    why = "the window manager stopped running during the case: " + gone if gone else None
                summary.add(name, why)
                if why:
                    # A box left showing: the next case starts afresh.
                    probe.stop()
                    probe = None
        finally:
            if probe:
                probe.stop()
            if wm_process:
                wm_process.kill()
                wm_process.wait()
            server.stop()
        scratch.done(folder, summary.failed > failed_before)
    scratch.finish(summary.failed)
    return summary.end()

if __name__ == "__main__":
    sys.exit(main())
