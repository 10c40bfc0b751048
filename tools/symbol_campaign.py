#!/usr/bin/env python3
"""Damage campaign over the script assemblies' symbol files, through the player.

The data folder is the one the build makes from tests/Mono/SymbolDamage
(build/default/tests/Mono/SymbolDamage/Data). Its script logs an error and
then throws, each a few calls deep, in each of three assemblies, one for
each way an assembly comes to the managed runtime:

  listed      Assembly-SymbolProbe.dll, the MonoManager's own;
  reference   Assembly-SymbolHelper.dll, which the probe uses and no list
              names (the runtime comes to it through the reference);
  loaded      Assembly-SymbolLoaded.dll, which the script loads itself
              (Assembly.LoadFrom of its file in the data folder).

Each case changes a symbol file (Managed/<assembly>.mdb) and runs the
player headless for a few frames, each of three ways: without the folder's
record dataRecord (a folder made by hand or by an older build), with the
record as the build made it (which the change no longer matches), and with
the record made after the change (`vexel-data record --out DIR`, as a person
does after compiling again: the record then vouches for the damaged bytes):

  tools/symbol_campaign.py --player build/default/vexel-player \\
      --vexel-data build/default/Tools/DataBuilder/vexel-data \\
      --data build/default/tests/Mono/SymbolDamage/Data --out /tmp/symbols

The cases, for each assembly's symbol file: every 4-byte field of the
header after the magic number (the version, the module's identifier, the
table of offsets, counts and line-table parameters) set to each of a list
of values (0, 1, 255, the largest, its own value one up and one down, the
file's size...); each byte of the magic number changed; every byte after
the header (the data section and the tables) changed four times (a seeded
XOR, 0xff, 0 and one up); 200 seeded runs of 2 to 4 bytes; and a source's
name made 2 GB long. A change that leaves the file as it was is not a case.
A run of the player carries one case of each assembly (the three files are
changed at once, each on its own route); a run that fails is run again for
each of its changes alone, so that a failure is the case's own.

A case passes when the player ended in order (status 0, no signal, within
--timeout) and logged the error's and the exception's own texts of its
assembly, never "Couldn't extract exception string", and named the symbol
file in at most one line. The intact files with the record, kept or made
again, must give traces with each script's file and line: the set-up proves
that every route's symbol file is read (a campaign over files that are
never read would prove nothing).

--sample runs only the cases that once ended the player or lost a trace's
text (the line table's line range made 0, a source's name made 2 GB long or
empty, the source table moved to the file's start) and the intact files,
each of the three ways: the suite's sample.

The rows go to OUT/symbols.tsv, the failed runs' output to OUT/keep; to
standard output each failure, then "symbol campaign: P passed, F failed" (a
case counts once for each way). A run's folder (its copy of the data folder
and its homes, in a folder of the campaign's under --scratch) goes when it
passed; a failed run's is kept and said. Status 0 when every case passed.
"""
import argparse
import concurrent.futures
import os
import random
import shutil
import signal
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "Support"))
import sweep_harness as harness  # noqa: E402

HEADER_SIZE = 112
# The seeded runs of 2 to 4 changed bytes.
RUNS = 200
LOST_TEXT = "Couldn't extract exception string"
RECORD = "dataRecord"
# The three ways an assembly comes to the runtime: its symbol file, the
# texts its script logs and the file its lines name.
ROUTES = [
    ("listed", "Managed/Assembly-SymbolProbe.dll.mdb", "symbol probe", "SymbolProbe.cs:"),
    ("reference", "Managed/Assembly-SymbolHelper.dll.mdb", "symbol helper", "SymbolHelper.cs:"),
    ("loaded", "Managed/Assembly-SymbolLoaded.dll.mdb", "symbol loaded", "SymbolLoaded.cs:"),
]
# The record: left out, kept as the build made it, made after the damage.
WAYS = ["no record", "record kept", "record made after"]
# The header's 4-byte fields after the magic number, by offset.
FIELDS = {8: "major version", 12: "minor version", 16: "identifier 0", 20: "identifier 1", 24: "identifier 2",
          28: "identifier 3", 32: "file size", 36: "data offset", 40: "data size", 44: "compile unit count",
          48: "compile unit table offset", 52: "compile unit table size", 56: "source count", 60: "source table offset",
          64: "source table size", 68: "method count", 72: "method table offset", 76: "method table size",
          80: "type count", 84: "anonymous scope count", 88: "anonymous scope table offset",
          92: "anonymous scope table size", 96: "line base", 100: "line range", 104: "opcode base", 108: "aspx source"}


def field(whole, offset):
    return struct.unpack_from("<I", whole, offset)[0]


def with_field(whole, offset, value):
    changed = bytearray(whole)
    struct.pack_into("<I", changed, offset, value & 0xffffffff)
    return bytes(changed)


def huge_source_name(whole):
    """The first source's name made 2 GB long (its 7-bit encoded length)."""
    sources = field(whole, 60)
    at = field(whole, sources + 4)
    changed = bytearray(whole)
    changed[at:at + 5] = b"\xff\xff\xff\xff\x07"
    return bytes(changed)


def empty_source_name(whole):
    """The first source's name made empty (the runtime's trace text reads
    its first character)."""
    sources = field(whole, 60)
    at = field(whole, sources + 4)
    changed = bytearray(whole)
    changed[at] = 0
    return bytes(changed)


def plan(whole, seed, sample):
    """(what, bytes) for every case of the file, each once; the intact file
    first."""
    cases = [("intact", whole), ("line range (100) = 0", with_field(whole, 100, 0)),
             ("a source's name 2 GB long", huge_source_name(whole)),
             ("a source's name empty", empty_source_name(whole)),
             ("source table offset (60) = 1", with_field(whole, 60, 1))]
    if sample:
        return cases
    rng = random.Random(seed)
    size = len(whole)
    for offset, name in FIELDS.items():
        own = field(whole, offset)
        for value in (0, 1, 0xff, 0x7fffffff, 0x80000000, 0xffffffff, own + 1, own - 1, own ^ 0x10000, size, size + 1):
            cases.append(("%s (%d) = %d" % (name, offset, value & 0xffffffff), with_field(whole, offset, value)))
    for at in range(8):
        changed = bytearray(whole)
        changed[at] ^= 0x01
        cases.append(("magic byte %d" % at, bytes(changed)))
    for at in range(HEADER_SIZE, size):
        for value in (whole[at] ^ rng.randrange(1, 256), 0xff, 0x00, (whole[at] + 1) & 0xff):
            changed = bytearray(whole)
            changed[at] = value
            cases.append(("byte %d = 0x%02x" % (at, value), bytes(changed)))
    # Runs of 2 to 4 bytes, anywhere after the magic number.
    for _ in range(RUNS):
        length = rng.randrange(2, 5)
        at = rng.randrange(8, size - length + 1)
        changed = bytearray(whole)
        for i in range(length):
            changed[at + i] = rng.randrange(256)
        cases.append(("bytes %d-%d = %s" % (at, at + length - 1, changed[at:at + length].hex()), bytes(changed)))
    seen, unique = set(), []
    for what, changed in cases:
        if (changed != whole or what == "intact") and changed not in seen:
            seen.add(changed)
            unique.append((what, changed))
    return unique


def copy_data(data, folder, changes, way, tool):
    """The data folder linked file by file (nothing writes to it), the
    changed symbol files written as changed, its record left out, kept or
    made after the change. An error's text, or None."""
    for root, _, files in os.walk(data):
        rel = os.path.relpath(root, data)
        os.makedirs(os.path.join(folder, rel), exist_ok=True)
        for name in files:
            path = os.path.normpath(os.path.join(rel, name))
            dest = os.path.join(folder, path)
            if path in changes:
                with open(dest, "wb") as f:
                    f.write(changes[path])
            elif path == RECORD and way == "no record":
                continue
            else:
                try:
                    os.link(os.path.join(root, name), dest)
                except OSError:
                    shutil.copyfile(os.path.join(root, name), dest)
    if way == "record made after":
        made = subprocess.run([tool, "record", "--out", folder], capture_output=True, text=True)
        if made.returncode != 0:
            return "vexel-data record: status %d: %s" % (made.returncode, made.stderr.strip())
    return None


def judge_run(status, text, timed_out):
    """What is wrong with the run as a whole ("" when nothing)."""
    if timed_out:
        return "hang"
    if status < 0:
        return "ended by signal %d" % -status
    problems = []
    if status != 0:
        problems.append("status %d" % status)
    if "Got a SIG" in text:
        problems.append("the runtime caught a signal")
    if LOST_TEXT in text:
        problems.append("an exception's text was lost")
    return "; ".join(problems)


def judge_route(route, text, intact, way):
    """What is wrong with one route's part of a run ("" when nothing)."""
    _, symbols, who, script_line = route
    problems = []
    if "%s: an error of its own" % who not in text:
        problems.append("the error's text is not logged")
    if "%s: an exception of its own" % who not in text:
        problems.append("the exception's text is not logged")
    named = sum(1 for line in text.splitlines() if os.path.basename(symbols) in line)
    if named > 1:
        problems.append("the symbol file named in %d lines" % named)
    if intact and way != "no record" and script_line not in text:
        problems.append("the recorded intact file gave no line: the set-up is broken")
    return "; ".join(problems)


def run_player(args, folder, changes, way):
    """One run: (status, output, what is wrong with the run as a whole)."""
    data = os.path.join(folder, "Data")
    problem = copy_data(args.data, data, changes, way, args.vexel_data)
    if problem:
        return None, "", problem
    # The run is the one planned: the files hold the changed bytes, and the
    # record is there or not.
    for path, changed in changes.items():
        with open(os.path.join(data, path), "rb") as f:
            if f.read() != changed:
                return None, "", "the case was not set up"
    if os.path.exists(os.path.join(data, RECORD)) != (way != "no record"):
        return None, "", "the case was not set up"
    command = ["nice", "-n", str(args.nice), args.player, "--data", data, "--headless", "--fixed-step", str(harness.PLAIN),
               "--frames", str(args.frames)]
    timed_out = False
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=harness.player_env(folder),
                               cwd=folder, start_new_session=True)
    try:
        output, _ = process.communicate(timeout=args.timeout)
    except subprocess.TimeoutExpired:
        timed_out = True
        os.killpg(process.pid, signal.SIGKILL)
        output, _ = process.communicate()
    text = output.decode("utf-8", "replace")
    return process.returncode, text, judge_run(process.returncode, text, timed_out)


def run_case(index, way, picks, args, wholes, scratch):
    """A run carrying picks[r] = (what, bytes) for each route r: each route's
    verdict, with the run's status and output. A run that fails as a whole
    is run again for each change alone, the others intact."""
    folder = scratch.case("%05d-%d" % (index, WAYS.index(way)))
    changes = {ROUTES[r][1]: picks[r][1] for r in range(len(ROUTES))}
    status, text, problem = run_player(args, folder, changes, way)
    verdicts = []
    for r, route in enumerate(ROUTES):
        what, changed = picks[r]
        intact = changed == wholes[r]
        if problem and not intact and sum(1 for p in range(len(ROUTES)) if picks[p][1] != wholes[p]) > 1:
            alone = dict((ROUTES[p][1], wholes[p]) for p in range(len(ROUTES)))
            alone[route[1]] = changed
            own_status, own_text, own_problem = run_player(args, scratch.case("%05d-%d-%d" % (index, WAYS.index(way), r)),
                                                           alone, way)
            why = own_problem or judge_route(route, own_text, intact, way)
            verdicts.append((r, what, own_status, why, own_text))
            continue
        why = problem or judge_route(route, text, intact, way)
        verdicts.append((r, what, status, why, text))
    return index, way, verdicts, folder


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--player", required=True, help="the player to run")
    parser.add_argument("--vexel-data", required=True, help="the data tool that makes the record after the damage")
    parser.add_argument("--data", required=True, help="the campaign's data folder, as the build makes it (left unchanged)")
    parser.add_argument("--out", required=True, help="folder for symbols.tsv and, below keep/, the failed runs' output")
    parser.add_argument("--sample", action="store_true", help="only the cases that once ended the player, and the intact files")
    parser.add_argument("--seed", type=int, default=1, help="the seed of the bytes' changes")
    parser.add_argument("--jobs", type=int, default=4, help="runs at once (at most 4)")
    parser.add_argument("--frames", type=int, default=9, help="frames a run plays (the last script throws on its seventh)")
    parser.add_argument("--timeout", type=float, default=120.0, help="seconds before a run counts as a hang")
    parser.add_argument("--nice", type=int, default=10)
    parser.add_argument("--scratch", default=None, help="where the scratch folders go (default: the system's)")
    args = parser.parse_args()
    for option, path in (("--player", args.player), ("--vexel-data", args.vexel_data)):
        if not (os.path.isfile(path) and os.access(path, os.X_OK)):
            parser.error("%s %s is not a program that can be run" % (option, path))
    if not os.path.isfile(os.path.join(args.data, "mainData")) or not os.path.isfile(os.path.join(args.data, RECORD)):
        parser.error("--data %s is not a built data folder (it needs mainData and %s)" % (args.data, RECORD))
    if args.frames < 7:
        parser.error("--frames takes 7 or more: the last script throws on its seventh")
    args.player = os.path.abspath(args.player)
    args.vexel_data = os.path.abspath(args.vexel_data)
    args.data = os.path.abspath(args.data)
    args.jobs = max(1, min(args.jobs, 4))
    wholes, plans = [], []
    for _, symbols, _, _ in ROUTES:
        path = os.path.join(args.data, symbols)
        if not os.path.isfile(path):
            sys.exit("--data %s has no %s: it is not the campaign's data folder" % (args.data, symbols))
        with open(path, "rb") as f:
            whole = f.read()
        if len(whole) < HEADER_SIZE or field(whole, 32) != len(whole):
            sys.exit("%s is not a whole symbol file: the campaign would change nothing it knows" % symbols)
        wholes.append(whole)
        plans.append(plan(whole, args.seed, args.sample))
    # Run i carries case i of each route (the intact file where a route has
    # fewer cases).
    count = max(len(p) for p in plans)
    picks = [[plans[r][i] if i < len(plans[r]) else ("intact", wholes[r]) for r in range(len(ROUTES))] for i in range(count)]
    keep = os.path.join(args.out, "keep")
    os.makedirs(args.out, exist_ok=True)
    scratch = harness.Scratch("vexel-symbols-", within=args.scratch)
    summary = harness.Summary("symbol campaign", quiet=True)
    rows = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(run_case, i, way, picks[i], args, wholes, scratch) for i in range(count) for way in WAYS]
        for future in concurrent.futures.as_completed(futures):
            index, way, verdicts, folder = future.result()
            failed = False
            for r, what, status, why, text in verdicts:
                if index >= len(plans[r]):
                    continue  # the intact filler of a route with fewer cases
                route = ROUTES[r][0]
                rows.append((r, index, what, way, status, why))
                name = "%s: %s, %s" % (route, what, way)
                summary.add(name, why)
                if why:
                    failed = True
                    os.makedirs(keep, exist_ok=True)
                    with open(os.path.join(keep, "%s-%05d-%d.txt" % (route, index, WAYS.index(way))), "w") as f:
                        f.write("%s\n%s" % (name, text))
            scratch.done(folder, "failed" if failed else "")
            for r in range(len(ROUTES)):
                scratch.done("%s-%d" % (folder, r), "failed" if failed else "")
    rows.sort()
    with open(os.path.join(args.out, "symbols.tsv"), "w") as f:
        f.write("route\tcase\trecord\tstatus\tverdict\n")
        for r, _, what, way, status, why in rows:
            f.write("%s\t%s\t%s\t%s\t%s\n" % (ROUTES[r][0], what, way, status, why or "pass"))
    for r, (route, symbols, _, _) in enumerate(ROUTES):
        print("%s (%s): %d changes of %d bytes, each %d ways" % (symbols, route, len(plans[r]), len(wholes[r]), len(WAYS)))
    scratch.finish(summary.failed)
    return summary.end()


if __name__ == "__main__":
    sys.exit(main())
