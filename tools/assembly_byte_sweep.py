#!/usr/bin/env python3
"""One-byte changes of a script assembly's metadata, through the player and the builder.

Every byte of the metadata tables stream (#~) and of the #Blob heap of an
assembly of a data folder's Managed folder is set, one case at a time, to 0,
to 0xff and to one more (modulo 256); a change that leaves the byte as it
was is not a case. Each case runs in processes of its own, on a copy of the
data folder (its Managed folder copied, everything else linked), one or more
of these routes:

  listed   the player on the folder without its record dataRecord (a folder
           made by hand): `vexel-player --data COPY --headless --frames N`
  record   the record made after the change (`vexel-data record --out COPY`,
           as a person does after compiling again), then the player
  build    `vexel-data build --content CONTENT --out COPY` (the builder reads
           the assemblies to build the script objects, then records them)

Each run is sorted into
  refused  it ended in order (status 1, or the record's refusal) with a line
           naming the changed file
  ran      status 0
  stopped  a signal, status 134 (an abort: the runtime's assertion), or no
           end within --timeout
and anything else (a refusal that names no file, another status) is
"other". The figures go to standard output, per route and in total, as
"cases, refused, ran, stopped, other"; each run to OUT/cases.tsv, the
stopped and other runs' output to OUT/keep.

  tools/assembly_byte_sweep.py --player build/default/vexel-player \\
      --vexel-data build/default/Tools/DataBuilder/vexel-data \\
      --data build/default/tests/Mono/SymbolDamage/Data --assembly Assembly-SymbolProbe.dll \\
      --content tests/Mono/SymbolDamage --routes listed,record,build --out /tmp/sweep

--sample N takes N cases (seeded by --seed) instead of all of them, for the
game's large assemblies; --at OFFSET:VALUE (repeated) runs only those
changes; --cases-from OUT/cases.tsv runs the cases of an earlier sweep (the
same cases before and after a change of the program). Status 0 when no run stopped.
"""
import argparse
import concurrent.futures
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

RECORD = "dataRecord"


def streams(data):
    """(offset, size) in the file of the #~ stream and of the #Blob heap."""
    root = data.find(b"BSJB")
    if root < 0:
        raise SystemExit("no metadata root in the assembly")
    version_length = struct.unpack_from("<I", data, root + 12)[0]
    at = root + 16 + version_length
    count = struct.unpack_from("<H", data, at + 2)[0]
    at += 4
    found = {}
    for _ in range(count):
        offset, size = struct.unpack_from("<II", data, at)
        end = data.index(b"\0", at + 8)
        name = data[at + 8:end].decode("ascii", "replace")
        found[name] = (root + offset, size)
        at = at + 8 + ((end - (at + 8) + 1 + 3) & ~3)
    out = []
    for name in ("#~", "#-", "#Blob"):
        if name in found:
            out.append(found[name])
    return out


def cases_of(data):
    for offset, size in streams(data):
        for q in range(offset, offset + size):
            old = data[q]
            for value in sorted({0, 0xFF, (old + 1) & 0xFF}):
                if value != old:
                    yield q, value


def copy_folder(data, into, assembly, damaged, keep_record, only_managed=False):
    """The data folder in `into`: Managed copied (the damaged assembly in
    it), everything else linked (nothing else for a build, which writes
    there)."""
    os.makedirs(into)
    for name in os.listdir(data):
        if only_managed and name != "Managed":
            continue
        source = os.path.join(data, name)
        if name == "Managed":
            shutil.copytree(source, os.path.join(into, name))
        elif name == RECORD and not keep_record:
            continue
        elif name == RECORD:
            shutil.copy2(source, os.path.join(into, name))
        else:
            os.symlink(os.path.abspath(source), os.path.join(into, name))
    with open(os.path.join(into, "Managed", assembly), "wb") as f:
        f.write(damaged)


def run(command, env, timeout, cwd=None):
    try:
        done = subprocess.run(command, env=env, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
        return done.returncode, done.stdout.decode("utf-8", "replace")
    except subprocess.TimeoutExpired as e:
        return None, (e.stdout or b"").decode("utf-8", "replace")
    except OSError as e:
        # The program gone (rebuilt while the sweep runs): no verdict on the
        # bytes, said as such.
        return 127, "%s: %s" % (command[0], e)


# The managed runtime's own words as it ends the process (an assertion, a
# stack overflow, a fault): whatever status the program then manages.
CRASH_MARKS = ("* Assertion at ", "Stack overflow", "Native stacktrace", "Got a SIGSEGV", "Got a SIGABRT")


def verdict(status, output, assembly):
    if status is None or status < 0 or status == 134 or any(mark in output for mark in CRASH_MARKS):
        return "stopped"
    if status == 0:
        return "ran"
    if status == 1 and assembly in output:
        return "refused"
    return "other"


def one_case(args, original, offset, value, route, scratch):
    damaged = bytearray(original)
    damaged[offset] = value
    folder = tempfile.mkdtemp(prefix="case-", dir=scratch)
    data = os.path.join(folder, "Data")
    # The cache home is the sweep's: the runtime's verdicts on the intact
    # assemblies beside the changed one are kept across cases, as a
    # player's are across its starts.
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(folder, "home"), XDG_CACHE_HOME=os.path.join(scratch, "cache"),
               LP_NATIVE_VECTOR_WIDTH="128")
    copy_folder(args.data, data, args.assembly, bytes(damaged), keep_record=False, only_managed=route == "build")
    output = ""
    status = 0
    if route in ("record", "build"):
        if route == "record":
            command = [args.vexel_data, "record", "--out", data]
        else:
            command = [args.vexel_data, "build", "--content", args.content, "--out", data]
        status, output = run(command, env, args.timeout, cwd=folder)
        if status != 0:
            return folder, verdict(status, output, args.assembly), status, output
        if route == "build":
            return folder, "ran", status, output
    command = [args.player, "--data", data, "--headless", "--frames", str(args.frames), "--fixed-step", "0.016666667"]
    if args.input_script:
        command += ["--input-script", args.input_script]
    status2, output2 = run(command, env, args.timeout, cwd=folder)
    return folder, verdict(status2, output2, args.assembly), status2, output + output2


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--player", required=True)
    parser.add_argument("--vexel-data")
    parser.add_argument("--data", required=True, help="the data folder (it holds Managed)")
    parser.add_argument("--assembly", required=True, help="the file of Managed to change")
    parser.add_argument("--content", help="the content folder the build route builds")
    parser.add_argument("--routes", default="listed", help="listed, record, build (comma-separated)")
    parser.add_argument("--frames", type=int, default=20)
    parser.add_argument("--input-script")
    parser.add_argument("--sample", type=int, default=0, help="this many seeded cases instead of all")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--at", action="append", default=[], help="OFFSET:VALUE, only these changes")
    parser.add_argument("--cases-from", help="the cases of an earlier sweep's cases.tsv (its first --sample ones)")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--timeout", type=float, default=120)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    routes = [r for r in args.routes.split(",") if r]
    for r in routes:
        if r not in ("listed", "record", "build"):
            parser.error("unknown route %s" % r)
    if any(r in ("record", "build") for r in routes) and not args.vexel_data:
        parser.error("the record and build routes need --vexel-data")
    if "build" in routes and not args.content:
        parser.error("the build route needs --content")
    args.data = os.path.abspath(args.data)
    args.player = os.path.abspath(args.player)
    if args.vexel_data:
        args.vexel_data = os.path.abspath(args.vexel_data)
    if args.content:
        args.content = os.path.abspath(args.content)
    if args.input_script:
        args.input_script = os.path.abspath(args.input_script)
    with open(os.path.join(args.data, "Managed", args.assembly), "rb") as f:
        original = f.read()
    if args.cases_from:
        with open(args.cases_from) as f:
            rows = [line.split("\t") for line in f.read().splitlines()[1:]]
        cases = sorted({(int(r[1]), int(r[2], 0)) for r in rows})
        if args.sample and args.sample < len(cases):
            cases = cases[:args.sample]
    elif args.at:
        cases = [(int(a.split(":")[0]), int(a.split(":")[1], 0)) for a in args.at]
    else:
        cases = list(cases_of(original))
        if args.sample and args.sample < len(cases):
            cases = sorted(random.Random(args.seed).sample(cases, args.sample))
    os.makedirs(os.path.join(args.out, "keep"), exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="assembly-sweep-", dir=args.out)
    figures = {r: {"cases": 0, "refused": 0, "ran": 0, "stopped": 0, "other": 0} for r in routes}
    with open(os.path.join(args.out, "cases.tsv"), "w") as table, \
            concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        table.write("route\toffset\tvalue\tverdict\tstatus\n")
        futures = {pool.submit(one_case, args, original, offset, value, route, scratch): (offset, value, route)
                   for offset, value in cases for route in routes}
        for future in concurrent.futures.as_completed(futures):
            offset, value, route = futures[future]
            folder, what, status, output = future.result()
            figures[route]["cases"] += 1
            figures[route][what] += 1
            table.write("%s\t%d\t0x%02x\t%s\t%s\n" % (route, offset, value, what, status))
            table.flush()
            if what in ("stopped", "other"):
                name = "%s-%d-%02x.log" % (route, offset, value)
                with open(os.path.join(args.out, "keep", name), "w") as log:
                    log.write(output)
                print("%s %s:%d:0x%02x %s (status %s)" % (what, args.assembly, offset, value, route, status), flush=True)
            shutil.rmtree(folder, ignore_errors=True)
    shutil.rmtree(scratch, ignore_errors=True)
    total = {k: sum(f[k] for f in figures.values()) for k in ("cases", "refused", "ran", "stopped", "other")}
    for route in routes:
        f = figures[route]
        print("%s %s: %d cases, %d refused, %d ran, %d stopped, %d other" %
              (args.assembly, route, f["cases"], f["refused"], f["ran"], f["stopped"], f["other"]))
    print("%s all routes: %d cases, %d refused, %d ran, %d stopped, %d other" %
          (args.assembly, total["cases"], total["refused"], total["ran"], total["stopped"], total["other"]))
    return 1 if total["stopped"] else 0


if __name__ == "__main__":
    sys.exit(main())
