#!/usr/bin/env python3
"""Damage campaign over a script assembly's symbol file, through the player.

The data folder is the one the build makes from tests/Mono/SymbolDamage
(build/default/tests/Mono/SymbolDamage/Data): one script that logs an error
on its second frame and throws on its third, each a few calls deep, so that
both read the script's stack with its lines. Each case copies the folder,
changes its symbol file (Managed/Assembly-SymbolProbe.dll.mdb), keeps the
folder's record dataRecord or removes it (a folder made by hand or by an
older build), and runs the player headless for a few frames:

  tools/symbol_campaign.py --player build/default/vexel-player \\
      --data build/default/tests/Mono/SymbolDamage/Data --out /tmp/symbols

The cases, each with and without the record: every 4-byte field of the
header after the magic number (the version, the module's identifier, the
table of offsets, counts and line-table parameters) set to each of a list of
values (0, 1, 255, the largest, its own value one up and one down, the
file's size...); each byte of the magic number changed; every byte after
the header (the data section and the tables) changed four times (a
seeded XOR, 0xff, 0 and one up); 200 seeded runs of 2 to 4 bytes; and a
source's name made 2 GB long. A change that leaves the file
as it was is not a case.

A case passes when the player ended in order (status 0, no signal, within
--timeout) and logged the error's and the exception's own texts, never
"Couldn't extract exception string", and named the symbol file in at most
one line. The intact file with the record must give traces with the
script's file and line: the set-up proves that the record's symbol file is
read (a campaign over a file that is never read would prove nothing).

--sample runs only the cases that once ended the player (the line table's
line range made 0, a source's name made 2 GB long) and the intact file,
each with and without the record: the suite's sample.

The rows go to OUT/symbols.tsv, the failed runs' output to OUT/keep; to
standard output each failure, then "symbol campaign: P passed, F failed". A
run's folder (its copy of the data folder and its homes, in a folder of the
campaign's under --scratch) goes when it passed; a failed run's is kept and
said. Status 0 when every case passed.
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
ERROR_TEXT = "symbol probe: an error of its own"
EXCEPTION_TEXT = "symbol probe: an exception of its own"
LOST_TEXT = "Couldn't extract exception string"
SCRIPT_LINE = "SymbolProbe.cs:"
RECORD = "dataRecord"
# The header's 4-byte fields after the magic number, by offset.
FIELDS = {8: "major version", 12: "minor version", 16: "identifier 0", 20: "identifier 1", 24: "identifier 2",
          28: "identifier 3", 32: "file size", 36: "data offset", 40: "data size", 44: "compile unit count",
          48: "compile unit table offset", 52: "compile unit table size", 56: "source count", 60: "source table offset",
          64: "source table size", 68: "method count", 72: "method table offset", 76: "method table size",
          80: "type count", 84: "anonymous scope count", 88: "anonymous scope table offset",
          92: "anonymous scope table size", 96: "line base", 100: "line range", 104: "opcode base", 108: "aspx source"}


def symbol_file(data):
    managed = os.path.join(data, "Managed")
    names = sorted(n for n in os.listdir(managed) if n.endswith(".mdb")) if os.path.isdir(managed) else []
    if len(names) != 1:
        sys.exit("--data %s: its Managed folder holds %d symbol files, the campaign's folder one" % (data, len(names)))
    return "Managed/" + names[0]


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


def plan(whole, seed, sample):
    """(what, bytes) for every case of the file, each once."""
    cases = [("intact", whole), ("line range 0", with_field(whole, 100, 0)), ("a source's name 2 GB long", huge_source_name(whole))]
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


def copy_data(data, folder, symbols, changed, recorded):
    """The data folder linked file by file (nothing writes to it), its
    symbol file written as changed, its record kept or left out."""
    for root, _, files in os.walk(data):
        rel = os.path.relpath(root, data)
        os.makedirs(os.path.join(folder, rel), exist_ok=True)
        for name in files:
            path = os.path.normpath(os.path.join(rel, name))
            dest = os.path.join(folder, path)
            if path == os.path.normpath(symbols):
                with open(dest, "wb") as f:
                    f.write(changed)
            elif path == RECORD and not recorded:
                continue
            else:
                try:
                    os.link(os.path.join(root, name), dest)
                except OSError:
                    shutil.copyfile(os.path.join(root, name), dest)


def judge(status, text, timed_out, what, recorded, symbols):
    """What is wrong with a run ("" when nothing)."""
    if timed_out:
        return "hang"
    if status < 0:
        return "ended by signal %d" % -status
    problems = []
    if status != 0:
        problems.append("status %d" % status)
    if "Got a SIG" in text:
        problems.append("the runtime caught a signal")
    if ERROR_TEXT not in text:
        problems.append("the error's text is not logged")
    if EXCEPTION_TEXT not in text:
        problems.append("the exception's text is not logged")
    if LOST_TEXT in text:
        problems.append("an exception's text was lost")
    named = sum(1 for line in text.splitlines() if os.path.basename(symbols) in line)
    if named > 1:
        problems.append("the symbol file named in %d lines" % named)
    if what == "intact" and recorded and SCRIPT_LINE not in text:
        problems.append("the recorded intact file gave no line: the set-up is broken")
    return "; ".join(problems)


def run_case(index, what, changed, recorded, args, symbols, scratch):
    folder = scratch.case("%05d" % index)
    data = os.path.join(folder, "Data")
    copy_data(args.data, data, symbols, changed, recorded)
    # The case is the one planned: the file holds the changed bytes, and
    # the record is there or not.
    with open(os.path.join(data, symbols), "rb") as f:
        if f.read() != changed or os.path.exists(os.path.join(data, RECORD)) != recorded:
            return index, what, recorded, None, "the case was not set up", ""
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
    return index, what, recorded, process.returncode, judge(process.returncode, text, timed_out, what, recorded, symbols), text


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--player", required=True, help="the player to run")
    parser.add_argument("--data", required=True, help="the campaign's data folder, as the build makes it (left unchanged)")
    parser.add_argument("--out", required=True, help="folder for symbols.tsv and, below keep/, the failed runs' output")
    parser.add_argument("--sample", action="store_true", help="only the cases that once ended the player, and the intact file")
    parser.add_argument("--seed", type=int, default=1, help="the seed of the bytes' changes")
    parser.add_argument("--jobs", type=int, default=4, help="runs at once (at most 4)")
    parser.add_argument("--frames", type=int, default=5, help="frames a run plays (the script throws on its third)")
    parser.add_argument("--timeout", type=float, default=120.0, help="seconds before a run counts as a hang")
    parser.add_argument("--nice", type=int, default=10)
    parser.add_argument("--scratch", default=None, help="where the scratch folders go (default: the system's)")
    args = parser.parse_args()
    if not (os.path.isfile(args.player) and os.access(args.player, os.X_OK)):
        parser.error("--player %s is not a program that can be run" % args.player)
    if not os.path.isfile(os.path.join(args.data, "mainData")) or not os.path.isfile(os.path.join(args.data, RECORD)):
        parser.error("--data %s is not a built data folder (it needs mainData and %s)" % (args.data, RECORD))
    if args.frames < 3:
        parser.error("--frames takes 3 or more: the script throws on its third")
    args.player = os.path.abspath(args.player)
    args.data = os.path.abspath(args.data)
    args.jobs = max(1, min(args.jobs, 4))
    symbols = symbol_file(args.data)
    with open(os.path.join(args.data, symbols), "rb") as f:
        whole = f.read()
    if len(whole) < HEADER_SIZE or field(whole, 32) != len(whole):
        sys.exit("%s is not a whole symbol file: the campaign would change nothing it knows" % symbols)
    cases = [(what, changed, recorded) for what, changed in plan(whole, args.seed, args.sample) for recorded in (True, False)]
    keep = os.path.join(args.out, "keep")
    os.makedirs(args.out, exist_ok=True)
    scratch = harness.Scratch("vexel-symbols-", within=args.scratch)
    summary = harness.Summary("symbol campaign", quiet=True)
    rows = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(run_case, i, what, changed, recorded, args, symbols, scratch)
                   for i, (what, changed, recorded) in enumerate(cases)]
        for future in concurrent.futures.as_completed(futures):
            index, what, recorded, status, problem, text = future.result()
            rows.append((index, what, recorded, status, problem))
            name = "%s, %s" % (what, "recorded" if recorded else "no record")
            scratch.done(os.path.join(scratch.root, "%05d" % index), problem)
            summary.add(name, problem)
            if problem:
                os.makedirs(keep, exist_ok=True)
                with open(os.path.join(keep, "%05d.txt" % index), "w") as f:
                    f.write("%s\n%s" % (name, text))
    rows.sort()
    with open(os.path.join(args.out, "symbols.tsv"), "w") as f:
        f.write("case\trecord\tstatus\tverdict\n")
        for _, what, recorded, status, problem in rows:
            f.write("%s\t%s\t%s\t%s\n" % (what, "kept" if recorded else "removed", status, problem or "pass"))
    print("%s: %d cases (%d changes of %d bytes, each with and without the record)" %
          (symbols, len(rows), len(rows) // 2, len(whole)))
    scratch.finish(summary.failed)
    return summary.end()


if __name__ == "__main__":
    sys.exit(main())
