#!/usr/bin/env python3
"""Seeded one-byte damage campaign over the game's level and shared-assets files.

Each run copies the data folder to a scratch folder of its own, changes one
byte at a seeded random offset of one level or shared-assets file, and runs
the (sanitizer) player on it headless with a fixed step for a few hundred
frames, with an input script that takes the game through a level switch, a
data home of its own and a time limit. Each run is classified:

  clean      the player exited 0 and its log counts no error or exception
  errors     it logged errors or exceptions (or refused the data), exiting
             in order
  sanitizer  a sanitizer report ("ERROR: AddressSanitizer", "runtime error:", ...)
  crash      killed by a signal, or an exit status that no orderly path gives
  hang       still running at the time limit (killed)

The same seed gives the same changes. The runs that were not clean are kept
(their changed file, the command and the output) in OUT/keep; the summary
goes to standard output, one line per run to OUT/runs.tsv (OUT: --out). A
sanitizer report, a crash or a hang fails a run.
It needs a built player and data folder: the sanitizer tree build/asan,
which ./test.sh builds (the README says how to build it alone).

  tools/damage_campaign.py --player build/asan/vexel-player --data build/asan/Data \\
      --runs 300 --seed 1 --jobs 4 --out /tmp/campaign

With --every-file it makes the game-files table instead: every file of the
data folder removed, and one byte (at a seeded offset) changed in each, one
run each; the built-in resources file ("vexel default resources") is also
cut to half, overwritten with (seeded) random bytes and emptied, a run
each. A row passes when the run ended in order with the status the
README gives (1 without mainData, which holds the first level, the engine assembly or the
raw copies the kit's assembly needs;
0 when a file the game can do without is missing, and so when it is there
but damaged whole), a run that logged
errors named the file in them (the built-in resources file, missing or
damaged whole, once), it logged no storm (at most --most-exceptions
exceptions and --most-errors errors: not an error every frame), and it was
not left on a screen that takes
no press (by the game's trace: a screen after every level load, and one at
all in a run that went on to its last frame). --only NAME,... limits it to those files
(--removed-only: their removal alone), and each --change FILE:OFFSET:BYTE
adds a row for that one change (FILE:cut, FILE:random, FILE:emptied: for
that damage of the whole file).
The table goes to standard output and OUT/table.tsv.

With --assemblies it sweeps the script assemblies and their symbol files
instead: --runs seeded one-byte changes of each file of the data folder's
Managed folder, each run to the last frame with a screenshot, after an
intact run that must be clean (else the sweep stops: it would judge
nothing). Each run is sorted into
  refused     status 1 and a line naming the changed file (an assembly)
  whole       status 0, nothing logged, the same last picture as the intact run
  named once  status 0, one line naming the file, the same last picture (a
              symbol file not used: stack traces lose their lines)
and everything else is a failure: an abort or a signal, a hang, an exception
storm (more than --most-exceptions), a silent difference (nothing logged,
another picture), a symbol file that ended the run, a refusal that names no
file. The rows go to OUT/assemblies.tsv, the failures' runs to OUT/keep.

Each sweep ends with "damage campaign: P passed, F failed" ("game-files
table: ...", "assembly sweep: ...") and the failures again, and exits with
0, 1 when a run failed, or 2 when it judged none. Each run has a folder of
its own under --scratch, with its copy of the data folder and its own data
and cache homes: removed as the run passes, kept (and named at the end)
when it fails.
"""
import argparse
import concurrent.futures
import os
import random
import re
import shutil
import signal
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "Support"))
import sweep_harness as harness  # noqa: E402

SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "WARNING: ThreadSanitizer",
                   "ERROR: UndefinedBehaviorSanitizer")
LOG_COUNT = re.compile(r"^log: (\d+) errors, (\d+) exceptions$", re.M)
# Orderly refusals: the start-up failures exit with status 1.
ORDERLY_STATUSES = (0, 1)
# Without these the player cannot start, or the game cannot go on: status 1,
# one line naming the file. (The first level is in mainData; the kit's
# assembly cannot load without the raw copies, and the game's assembly, which
# is there, is refused without the kit's; "level0" is the game's loading level
# and "level1" its menu, without which it says it cannot go on.)
REQUIRED_FILES = ("mainData", "Managed/VexelEngine.dll", "Managed/VexelRaw.dll", "Managed/Assembly-Plugins.dll", "level0",
                  "level1")
# A change of a whole file, by its offset in a change: removed, cut to half
# its size, overwritten with random bytes (as long as it was), emptied.
REMOVED, CUT, RANDOM, EMPTIED = -1, -2, -3, -4
WHOLE = {CUT: "cut", RANDOM: "random", EMPTIED: "emptied"}
WHOLE_TEXT = {REMOVED: "removed", CUT: "cut to half", RANDOM: "random bytes", EMPTIED: "emptied"}
# The files the table also damages whole (a file that is there but cannot be
# read goes the way a missing one does: the same status, said once).
DAMAGED_WHOLE = ("vexel default resources",)


def damage_targets(data):
    names = sorted(n for n in os.listdir(data)
                   if re.fullmatch(r"level\d+", n) or re.fullmatch(r"sharedassets\d+\.assets", n))
    return [(n, os.path.getsize(os.path.join(data, n))) for n in names]


def plan(data, runs, seed):
    """The changes, drawn from the seed alone: (file, offset, old byte, new byte)."""
    rng = random.Random(seed)
    targets = [(name, size) for name, size in damage_targets(data) if size > 0]
    if not targets:
        sys.exit("no level or shared-assets file in " + data)
    changes = []
    for _ in range(runs):
        # The file first, then the offset: the large shared-assets file is
        # mostly pixels and samples, and would take nearly every change.
        name, size = targets[rng.randrange(len(targets))]
        pick = rng.randrange(size)
        with open(os.path.join(data, name), "rb") as f:
            f.seek(pick)
            old = f.read(1)[0]
        new = (old + rng.randrange(1, 256)) % 256
        changes.append((name, pick, old, new))
    return changes


def copy_data(data, folder, damaged):
    """The data folder, the damaged file copied and the rest linked (nothing writes to it)."""
    for root, dirs, files in os.walk(data):
        rel = os.path.relpath(root, data)
        target = os.path.join(folder, rel)
        os.makedirs(target, exist_ok=True)
        for name in files:
            source = os.path.join(root, name)
            dest = os.path.join(target, name)
            if os.path.normpath(os.path.join(rel, name)) == os.path.normpath(damaged):
                shutil.copyfile(source, dest)
            else:
                try:
                    os.link(source, dest)
                except OSError:
                    shutil.copyfile(source, dest)


def classify(status, output, timed_out):
    if timed_out:
        return "hang"
    if any(mark in output for mark in SANITIZER_MARKS):
        return "sanitizer"
    if status < 0 or status not in ORDERLY_STATUSES:
        return "crash"
    counts = LOG_COUNT.findall(output)
    if status == 0 and counts and all(int(e) == 0 and int(x) == 0 for e, x in counts[-1:]):
        return "clean"
    return "errors"


def case_name(index):
    return "intact" if index < 0 else "%04d" % index


def change_text(change):
    name, offset, old, new = change
    return "%s %s" % (name, what_changed(change))


def what_changed(change):
    _, offset, old, new = change
    return WHOLE_TEXT[offset] if offset < 0 else "offset %d 0x%02x -> 0x%02x" % (offset, old, new)


def damage_whole(path, offset, seed):
    """Cuts, garbles or empties the file in place."""
    size = os.path.getsize(path)
    with open(path, "r+b") as f:
        if offset == CUT:
            f.truncate(size // 2)
        elif offset == EMPTIED:
            f.truncate(0)
        else:
            f.write(random.Random("%s %s" % (seed, os.path.basename(path))).randbytes(size))


def run_one(index, change, args, scratch, intact=False):
    """The run, in its case folder of SCRATCH (a harness.Scratch), which the
    caller gives its verdict (scratch.done): a failure's folder is kept."""
    name, offset, old, new = change
    folder = scratch.case(case_name(index))
    data = os.path.join(folder, "Data")
    copy_data(args.data, data, name)
    if intact:
        pass
    elif offset == REMOVED:
        os.remove(os.path.join(data, name))
    elif offset < 0:
        damage_whole(os.path.join(data, name), offset, args.seed)
    else:
        with open(os.path.join(data, name), "r+b") as f:
            f.seek(offset)
            f.write(bytes([new]))
    # The game's trace says which screens came: the table's judge sees
    # a run left on a screen that takes no press.
    trace_path = os.path.join(folder, "trace.txt")
    env = harness.player_env(folder, **({"VEXEL_GAME_TRACE": trace_path} if args.every_file else {}))
    command = ["nice", "-n", str(args.nice), args.player, "--data", data, "--headless",
               "--fixed-step", str(harness.PLAIN), "--frames", str(args.frames)]
    if args.input_script:
        command += ["--input-script", args.input_script]
    shot = os.path.join(folder, "last.png")
    if args.assemblies:
        command += ["--screenshot", shot]
    timed_out = False
    # Its own process group: a hang is ended with every process it started.
    # In the case folder: what a crashing run leaves where it runs goes with it.
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env,
                               start_new_session=True, cwd=folder)
    try:
        output, _ = process.communicate(timeout=args.timeout)
    except subprocess.TimeoutExpired:
        timed_out = True
        os.killpg(process.pid, signal.SIGKILL)
        output, _ = process.communicate()
    text = output.decode("utf-8", "replace")
    kind = classify(process.returncode, text, timed_out)
    if kind != "clean" and args.keep:
        keep = os.path.join(args.keep, "%04d-%s" % (index, kind))
        os.makedirs(keep, exist_ok=True)
        if offset != REMOVED:
            shutil.copyfile(os.path.join(data, name), os.path.join(keep, os.path.basename(name)))
        with open(os.path.join(keep, "output.txt"), "w") as f:
            f.write(" ".join(command) + "\n" + text)
    if args.assemblies:
        picture = None
        if os.path.isfile(shot):
            with open(shot, "rb") as f:
                picture = f.read()
        return index, change, kind, process.returncode, text, picture
    if args.every_file:
        trace = ""
        if os.path.exists(trace_path):
            with open(trace_path, errors="replace") as f:
                trace = f.read()
        return index, change, kind, process.returncode, text, trace
    return index, change, kind, process.returncode


def data_files(data, only):
    """Every file of the data folder, as paths relative to it."""
    found = []
    for root, _, files in os.walk(data):
        for name in files:
            found.append(os.path.relpath(os.path.join(root, name), data))
    if only:
        found = [f for f in found if f in only or os.path.basename(f) in only]
    return sorted(found)


def table_plan(data, seed, only, removed_only, extra):
    """(file, REMOVED, 0, 0) removes the file, (file, CUT, 0, 0) and the
    others damage it whole; (file, offset, old, new) changes one byte."""
    rng = random.Random(seed)
    changes = []
    for name in data_files(data, only):
        changes.append((name, REMOVED, 0, 0))
        size = os.path.getsize(os.path.join(data, name))
        if size == 0 or removed_only:
            continue
        if name in DAMAGED_WHOLE:
            changes += [(name, kind, 0, 0) for kind in WHOLE]
        pick = rng.randrange(size)
        with open(os.path.join(data, name), "rb") as f:
            f.seek(pick)
            old = f.read(1)[0]
        changes.append((name, pick, old, (old + rng.randrange(1, 256)) % 256))
    for given in extra:
        name, _, kind = given.rpartition(":")
        if kind in WHOLE.values():
            if not os.path.isfile(os.path.join(data, name)):
                sys.exit("--change %s: the data folder has no file %s" % (given, name))
            changes.append((name, [k for k, v in WHOLE.items() if v == kind][0], 0, 0))
            continue
        try:
            name, offset, new = given.rsplit(":", 2)
            offset, new = int(offset, 0), int(new, 0)
        except ValueError:
            sys.exit("--change %s: it takes FILE:OFFSET:BYTE, for example level2:5192:0x4a, or FILE:cut, FILE:random or "
                     "FILE:emptied" % given)
        if offset < 0 or not 0 <= new <= 255:
            sys.exit("--change %s: the offset is 0 or more and the byte 0 to 255" % given)
        if not os.path.isfile(os.path.join(data, name)):
            sys.exit("--change %s: the data folder has no file %s" % (given, name))
        with open(os.path.join(data, name), "rb") as f:
            f.seek(offset)
            old = f.read(1)
        if len(old) != 1:
            sys.exit("--change %s: the file is shorter than that" % given)
        changes.append((name, offset, old[0], new))
    return changes


SCREEN_NOTE = re.compile(r"^\S+ (enter|ready) ", re.M)
LOAD_NOTE = re.compile(r"^\S+ load ", re.M)
FRAMES_RUN = re.compile(r"^frames: (\d+),", re.M)


def stranded(status, text, trace, frames):
    """Why a run that ended in order was left on a screen that takes no
    press ("" when it was not): a level load no screen came after (the
    loading screen for good), or no screen at all in a run that went on to
    its last frame (the start screen for good). Without a trace the game's
    scripts never ran (left out, as the README says of a missing assembly):
    there is no screen to judge."""
    if status != 0 or not trace:
        return ""
    loads = [m.start() for m in LOAD_NOTE.finditer(trace)]
    screens = [m.start() for m in SCREEN_NOTE.finditer(trace)]
    if loads and not any(at > loads[-1] for at in screens):
        return "no screen came after the last level load: stranded on LOADING"
    ran = FRAMES_RUN.findall(text)
    if not screens and ran and int(ran[-1]) >= frames:
        return "no screen ever came: stranded on the start screen"
    return ""


def judge_row(change, kind, status, text, most_exceptions, trace="", frames=0, most_errors=100):
    """What is wrong with one run of the table ("" when nothing)."""
    name, offset, _, _ = change
    if kind in ("sanitizer", "crash", "hang"):
        return kind
    counts = LOG_COUNT.findall(text)
    errors, exceptions = (int(counts[-1][0]), int(counts[-1][1])) if counts else (0, 0)
    problems = []
    if offset < 0:
        # Damaged whole, a file goes the way a missing one does.
        wanted = 1 if name in REQUIRED_FILES else 0
        if status != wanted:
            problems.append("status %s, the README's %d" % (status, wanted))
    if exceptions > most_exceptions:
        problems.append("%d exceptions" % exceptions)
    if errors > most_errors:
        problems.append("%d errors" % errors)
    named = sum(1 for line in text.splitlines() if os.path.basename(name) in line)
    if offset < 0 and name in DAMAGED_WHOLE and named > 1:
        problems.append("the file named %d times, not once" % named)
    complained = status != 0 or errors > 0 or exceptions > 0
    if complained and os.path.basename(name) not in text:
        problems.append("no line names the file")
    if offset == REMOVED and "build settings" in text:
        problems.append("speaks of build settings")
    left = stranded(status, text, trace, frames)
    if left:
        problems.append(left)
    return "; ".join(problems)


def assembly_plan(data, runs, seed):
    """--runs changes of each assembly and symbol file, from the seed alone."""
    rng = random.Random(seed)
    changes = []
    managed = os.path.join(data, "Managed")
    names = sorted(n for n in os.listdir(managed) if n.endswith((".dll", ".mdb")))
    for name in names:
        path = os.path.join(managed, name)
        size = os.path.getsize(path)
        with open(path, "rb") as f:
            whole = f.read()
        for _ in range(runs if size else 0):
            pick = rng.randrange(size)
            changes.append(("Managed/" + name, pick, whole[pick], whole[pick] ^ rng.randrange(1, 256)))
    return changes


def judge_assembly_run(change, kind, status, text, picture, intact, most_exceptions):
    """(outcome, failure): the outcome of one run of the assembly sweep."""
    name = change[0]
    if kind in ("sanitizer", "crash", "hang"):
        return kind, True
    counts = LOG_COUNT.findall(text)
    errors, exceptions = (int(counts[-1][0]), int(counts[-1][1])) if counts else (0, 0)
    if exceptions > most_exceptions:
        return "storm (%d exceptions)" % exceptions, True
    named = sum(1 for line in text.splitlines() if os.path.basename(name) in line)
    if status == 1:
        if name.endswith(".mdb"):
            return "a symbol file ended the run", True
        return ("refused", False) if named else ("refused naming no file", True)
    if status != 0:
        return "status %s" % status, True
    if picture != intact:
        return ("silent difference" if errors == 0 and exceptions == 0 else "another game (named %d times)" % named), True
    if errors == 0 and exceptions == 0:
        return "whole", False
    return ("named once", False) if named == 1 else ("named %d times" % named, True)


def run_assemblies(args):
    if not os.path.isdir(os.path.join(args.data, "Managed")):
        print("the data folder has no Managed folder: nothing to sweep", file=sys.stderr)
        return 2
    scratch = harness.Scratch("vexel-damage-", within=args.scratch)
    # The intact run proves the set-up: a clean run with its last picture.
    _, _, kind, status, text, intact = run_intact(args, scratch)
    counts = LOG_COUNT.findall(text)
    if kind != "clean" or intact is None or not counts:
        print("the intact run is not clean (%s, status %s): the sweep would judge nothing\n%s" % (kind, status, text[-2000:]),
              file=sys.stderr)
        scratch.done(os.path.join(scratch.root, case_name(-1)), "not clean")
        scratch.finish(1)
        return 2
    scratch.done(os.path.join(scratch.root, case_name(-1)), None)
    changes = assembly_plan(args.data, args.runs, args.seed)
    summary = harness.Summary("assembly sweep", quiet=True)
    rows = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(run_one, i, c, args, scratch) for i, c in enumerate(changes)]
        for future in concurrent.futures.as_completed(futures):
            index, change, kind, status, text, picture = future.result()
            outcome, failed = judge_assembly_run(change, kind, status, text, picture, intact, args.most_exceptions)
            rows.append((index, change, status, outcome, failed))
            scratch.done(os.path.join(scratch.root, case_name(index)), outcome if failed else None)
            summary.add(change_text(change), outcome if failed else None)
    rows.sort(key=lambda r: r[0])
    with open(os.path.join(args.out, "assemblies.tsv"), "w") as f:
        f.write("file\toffset\told\tnew\tstatus\toutcome\n")
        for _, (name, offset, old, new), status, outcome, _ in rows:
            f.write("%s\t%d\t0x%02x\t0x%02x\t%s\t%s\n" % (name, offset, old, new, status, outcome))
    tally = {k: sum(1 for r in rows if r[3] == k) for k in ("refused", "whole", "named once")}
    print("seed %d: %d changes: %d refused, %d whole, %d named once; %d failures" %
          (args.seed, len(rows), tally["refused"], tally["whole"], tally["named once"], summary.failed))
    scratch.finish(summary.failed)
    return summary.end()


def run_intact(args, scratch):
    """The data folder as it is, run as the changed ones are."""
    scratch_args = argparse.Namespace(**vars(args))
    scratch_args.keep = None
    return run_one(-1, ("mainData", 0, 0, 0), scratch_args, scratch, intact=True)


def run_table(args):
    changes = table_plan(args.data, args.seed, args.only, args.removed_only, args.change)
    scratch = harness.Scratch("vexel-damage-", within=args.scratch)
    summary = harness.Summary("game-files table", quiet=True)
    rows = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(run_one, i, c, args, scratch) for i, c in enumerate(changes)]
        for future in concurrent.futures.as_completed(futures):
            index, change, kind, status, text, trace = future.result()
            counts = LOG_COUNT.findall(text)
            errors, exceptions = counts[-1] if counts else ("-", "-")
            problem = judge_row(change, kind, status, text, args.most_exceptions, trace, args.frames, args.most_errors)
            rows.append((index, change, kind, status, errors, exceptions, problem))
            scratch.done(os.path.join(scratch.root, case_name(index)), problem)
            summary.add(change_text(change), problem)
    rows.sort(key=lambda r: r[0])
    if not rows:
        scratch.finish(0)
        return summary.end()
    lines = ["file\tchange\tstatus\terrors\texceptions\tverdict"]
    for index, (name, offset, old, new), kind, status, errors, exceptions, problem in rows:
        change = what_changed((name, offset, old, new))
        lines.append("%s\t%s\t%s\t%s\t%s\t%s" % (name, change, status, errors, exceptions, problem or "pass"))
    with open(os.path.join(args.out, "table.tsv"), "w") as f:
        f.write("\n".join(lines) + "\n")
    print("\n".join(lines))
    scratch.finish(summary.failed)
    return summary.end()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--player", required=True, help="the player to run (the sanitizer build's vexel-player)")
    parser.add_argument("--data", required=True, help="the built data folder (left unchanged)")
    parser.add_argument("--runs", type=int, default=300)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=4, help="runs at once (at most 4)")
    parser.add_argument("--frames", type=int, default=300)
    parser.add_argument("--timeout", type=float, default=240.0, help="seconds before a run counts as a hang")
    parser.add_argument("--input-script", help="input events that lead the game to another level")
    parser.add_argument("--nice", type=int, default=10)
    parser.add_argument("--scratch", default=None, help="where the scratch folders go (default: the system's)")
    parser.add_argument("--out", required=True, help="folder for runs.tsv and, below keep/, the runs that were not clean")
    parser.add_argument("--every-file", action="store_true",
                        help="the game-files table: every file removed, and one byte changed in each")
    parser.add_argument("--only", default="", help="with --every-file: only these files (names or paths, comma-separated)")
    parser.add_argument("--removed-only", action="store_true", help="with --every-file: only remove the files")
    parser.add_argument("--change", action="append", default=[],
                        help="with --every-file: a row for this change, FILE:OFFSET:BYTE, or FILE:cut, FILE:random or "
                             "FILE:emptied (repeatable)")
    parser.add_argument("--most-exceptions", type=int, default=2,
                        help="with --every-file or --assemblies: more exceptions logged than this are a storm")
    parser.add_argument("--most-errors", type=int, default=100,
                        help="with --every-file: more errors logged than this are a storm (an error every frame)")
    parser.add_argument("--assemblies", action="store_true",
                        help="the assembly sweep: --runs changes of each assembly and symbol file of Managed")
    args = parser.parse_args()
    args.only = [n for n in args.only.split(",") if n]
    # What cannot be used is refused here, before any run: a missing player
    # would be counted as a crash of every run, a missing data folder as a
    # table of no rows.
    if not (os.path.isfile(args.player) and os.access(args.player, os.X_OK)):
        parser.error("--player %s is not a program that can be run" % args.player)
    if not os.path.isfile(os.path.join(args.data, "mainData")):
        parser.error("--data %s is not a data folder (it has no mainData)" % args.data)
    if args.input_script and not os.path.isfile(args.input_script):
        parser.error("--input-script %s is not a file" % args.input_script)
    if args.runs < 1:
        parser.error("--runs takes a number of runs above 0 (got %d)" % args.runs)
    if args.frames < 1:
        parser.error("--frames takes a number of frames above 0 (got %d)" % args.frames)
    if args.timeout <= 0:
        parser.error("--timeout takes a number of seconds above 0")
    if not args.every_file and (args.only or args.removed_only or args.change):
        parser.error("--only, --removed-only and --change belong to --every-file")
    if args.only:
        known = data_files(os.path.abspath(args.data), [])
        unknown = [n for n in args.only if n not in known and n not in [os.path.basename(k) for k in known]]
        if unknown:
            parser.error("--only: the data folder has no %s" % ", ".join(unknown))
    args.jobs = max(1, min(args.jobs, 4))
    args.player = os.path.abspath(args.player)
    args.data = os.path.abspath(args.data)
    if args.input_script:
        args.input_script = os.path.abspath(args.input_script)
    os.makedirs(args.out, exist_ok=True)
    args.keep = os.path.join(args.out, "keep")

    if args.every_file and args.assemblies:
        parser.error("--every-file and --assemblies are two sweeps: one at a time")
    if args.assemblies:
        return run_assemblies(args)
    if args.every_file:
        return run_table(args)
    changes = plan(args.data, args.runs, args.seed)
    scratch = harness.Scratch("vexel-damage-", within=args.scratch)
    summary = harness.Summary("damage campaign", quiet=True)
    counts = {k: 0 for k in ("clean", "errors", "sanitizer", "crash", "hang")}
    rows = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(run_one, i, c, args, scratch) for i, c in enumerate(changes)]
        for future in concurrent.futures.as_completed(futures):
            index, change, kind, status = future.result()
            name, offset, old, new = change
            counts[kind] += 1
            rows.append((index, name, offset, old, new, kind, status))
            # Logged errors are an orderly refusal of the damage: a pass.
            why = "%s (status %s)" % (kind, status) if kind in ("sanitizer", "crash", "hang") else None
            scratch.done(os.path.join(scratch.root, case_name(index)), why)
            summary.add("run %d: %s" % (index, change_text(change)), why)
    rows.sort()
    with open(os.path.join(args.out, "runs.tsv"), "w") as f:
        f.write("run\tfile\toffset\told\tnew\tresult\tstatus\n")
        for index, name, offset, old, new, kind, status in rows:
            f.write("%d\t%s\t%d\t0x%02x\t0x%02x\t%s\t%s\n" % (index, name, offset, old, new, kind, status))
    print("seed %d: %d runs, %d clean, %d errors logged, %d sanitizer reports, %d crashes, %d hangs" %
          (args.seed, len(rows), counts["clean"], counts["errors"], counts["sanitizer"], counts["crash"], counts["hang"]))
    scratch.finish(summary.failed)
    return summary.end()


if __name__ == "__main__":
    sys.exit(main())
