#!/usr/bin/env python3
"""The routes' table: every way a script's assembly comes to the managed
runtime, each as the file stands intact, damaged, and refused by the data
folder's record. Every case is refused with one line or run, never a stop.

The data folder (tests/Mono/AssemblyRoutes, as the build makes it) holds one
assembly per route; its script (RouteProbe) tries each route once and logs
"route <name>: ran …" or "route <name>: refused (…)", then "routes: done".
A listed assembly refused ends the start-up (status 1, the refusal's line
and nothing else), so the listed route and the unlisted reference are
changed in a start of their own: five player starts in all.

  intact   the folder as built;
  damaged  each route's file with one byte changed that the managed runtime
           stops the process on (a type's name index past the string heap;
           for LoadFile the assembly's own name made a byte that is no
           UTF-8, so the refusal's own words carry it; for raw bytes with
           symbols the symbol bytes' header; for the module the module
           file); the record made after the change refuses it (the data
           tool reads every assembly whole before it vouches for one), so
           the changed files go out of the folder's record and the player's
           check alone refuses them;
  record   each file intact but not the recorded one (bytes added after its
           end): the record refuses it wherever the player reads the file
           (raw bytes are the script's own: they run).

The player is started from the data folder's parent, so the relative path
the script gives to LoadFrom is taken from the process's current folder, and
the folder is not named "Data" (Application.dataPath must be the folder the
player runs). Status 0 when every case is as the table says.
"""
import argparse
import os
import shutil
import signal
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "Support"))
import sweep_harness as harness  # noqa: E402

# Routes whose refusal ends the start-up: changed in a start of their own.
START_ROUTES = ("listed", "reference")
# (route, the file the state changes, whether the record has a say on it)
ROUTES = [
    ("listed", "Managed/Assembly-Route1.dll", True),
    ("reference", "Managed/Assembly-Route2.dll", True),
    ("name", "Managed/Assembly-Route3.dll", True),
    ("type", "Managed/Assembly-Route4.dll", True),
    ("loadfrom", "Managed/Assembly-Route5.dll", True),
    ("loadfile", "Managed/Assembly-Route6.dll", True),
    ("bytes", "Managed/Assembly-Route7.dll", False),
    ("symbols", "Managed/Assembly-Route8.dll.mdb", False),
    ("module", "Managed/RouteModule.netmodule", True),
]
STATES = ["intact", "damaged", "record"]
STOPS = ("Assertion at", "SIGABRT", "SIGSEGV", "Native stacktrace", "mono_crash", "Got a SIG")


def metadata_streams(data):
    """{stream name: (file offset, size)} of an image's metadata."""
    root = data.find(b"BSJB")
    version = struct.unpack_from("<I", data, root + 12)[0]
    at = root + 16 + version + 2
    count = struct.unpack_from("<H", data, at)[0]
    at += 2
    streams = {}
    for _ in range(count):
        offset, size = struct.unpack_from("<II", data, at)
        at += 8
        end = data.index(b"\0", at)
        streams[data[at:end].decode()] = (root + offset, size)
        at = (end + 1 + 3) & ~3
    return streams


def type_name_damage(data):
    """The high byte of the last type's name index made 0xff: past the
    string heap, which the runtime asserts on as it reads the type."""
    tables = metadata_streams(data)["#~"][0]
    heaps = data[tables + 6]
    if heaps & 7:
        raise ValueError("an image with wide heap indexes: the damage is not planned for it")
    valid = struct.unpack_from("<Q", data, tables + 8)[0]
    rows = {}
    at = tables + 24
    for table in range(64):
        if valid >> table & 1:
            rows[table] = struct.unpack_from("<I", data, at)[0]
            at += 4
    # Module (10 bytes a row), TypeRef (6), then TypeDef (14): flags, name.
    typedef = at + 10 * rows.get(0, 0) + 6 * rows.get(1, 0)
    last = typedef + 14 * (rows[2] - 1)
    changed = bytearray(data)
    changed[last + 5] = 0xff
    return bytes(changed)


def name_damage(data, name):
    """The assembly's name, in the string heap, with a byte that is no UTF-8."""
    offset, size = metadata_streams(data)["#Strings"]
    at = data.index(b"\0" + name.encode() + b"\0", offset, offset + size) + 1
    changed = bytearray(data)
    changed[at + len(name) - 1] = 0xf7
    return bytes(changed)


def symbol_damage(data):
    """A symbol file whose line tables' line range is 0: the runtime's reader
    divides by it at the first stack trace through the assembly."""
    changed = bytearray(data)
    struct.pack_into("<I", changed, 100, 0)
    return bytes(changed)


def changed_file(route, path, data):
    if route == "loadfile":
        return name_damage(data, "Assembly-Route6")
    if route == "symbols":
        return symbol_damage(data)
    return type_name_damage(data)


def prepare(args, state, folder, routes):
    """The state's data folder, below `folder`, with the files of `routes`
    changed; None or what went wrong."""
    data = os.path.join(folder, args.folder_name or "Routes%s" % state.capitalize())
    shutil.copytree(args.data, data)
    for route, path, _ in ROUTES:
        if route not in routes:
            continue
        # Symbol bytes with more after their end are damaged: the record
        # state changes the assembly they go with.
        full = os.path.join(data, path[:-4] if state == "record" and path.endswith(".mdb") else path)
        with open(full, "rb") as f:
            whole = f.read()
        if state == "damaged":
            changed = changed_file(route, path, whole)
        elif state == "record":
            changed = whole + b"\0" * 16
        else:
            continue
        with open(full, "wb") as f:
            f.write(changed)
    if state == "damaged":
        made = subprocess.run([args.vexel_data, "record", "--out", data], capture_output=True, text=True)
        if made.returncode != 0:
            changed = [path for route, path, _ in ROUTES if route in routes]
            said = made.stdout + made.stderr
            # Refused for the changed files alone, each named.
            blamed = [line for line in said.splitlines() if "refused" in line]
            if not blamed or any(not any(path in line for path in changed) for line in blamed):
                return data, "the record was refused for a file not changed: " + said
            record = os.path.join(data, "dataRecord")
            with open(record) as f:
                lines = f.readlines()
            with open(record, "w") as f:
                f.writelines(line for line in lines if line.split()[-1] not in changed or line.startswith("#"))
    return data, None


def expected(route, vouched, state):
    if state == "intact":
        return "ran"
    if state == "record" and not vouched:
        return "ran"
    return "refused"


def run_state(args, state, routes):
    """[(route, expected, outcome, problem)] for `routes`, changed as
    `state` says in one start, and the run's output."""
    folder = os.path.join(args.out, "%s-%s" % (state, routes[0]))
    harness.remove_tree(folder)
    os.makedirs(folder)
    data, problem = prepare(args, state, folder, routes)
    if problem:
        return [(r, "", "", problem) for r in routes], ""
    # The start-up ends at a refused listed assembly, in order.
    ends = state != "intact" and routes[0] in START_ROUTES
    command = [args.player, "--data", data, "--headless", "--fixed-step", str(harness.PLAIN), "--frames", "4"]
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=harness.player_env(folder),
                               cwd=folder, start_new_session=True)
    timed_out = False
    try:
        output, _ = process.communicate(timeout=args.timeout)
    except subprocess.TimeoutExpired:
        timed_out = True
        os.killpg(process.pid, signal.SIGKILL)
        output, _ = process.communicate()
    text = output.decode("utf-8", "replace")
    lines = text.splitlines()
    whole = []
    if timed_out:
        whole.append("timed out")
    if process.returncode != (1 if ends else 0):
        whole.append("status %d" % process.returncode)
    stops = [s for s in STOPS if s in text]
    if stops:
        whole.append("the process stopped (%s)" % ", ".join(stops))
    if "routes: done" not in text and not ends:
        whole.append("the probe did not finish")
    rows = []
    for route, path, vouched in ROUTES:
        if route not in routes:
            continue
        want = expected(route, vouched, state)
        named = {"reference": "Assembly-Route2", "bytes": "Assembly-Route7", "symbols": "Assembly-Route8",
                 "module": "Assembly-Route9"}.get(route, os.path.basename(path).replace(".dll", ""))
        said = [line for line in lines if line.startswith("route %s: ran" % route) or line.startswith("route %s: refused" % route)]
        if ends and not said:
            said = ["route %s: refused (the start-up ended, status %d)" % (route, process.returncode)]
        outcome = said[0].split(": ", 1)[1] if said else "no line"
        problems = list(whole)
        if not said:
            problems.append("the route said nothing")
        elif not outcome.startswith(want):
            problems.append("%s where it should have %s" % (outcome.split(" ")[0], want))
        if want == "refused" and said:
            # One line of the engine's names the refused file (raw bytes,
            # which have no file, are named by their assembly), besides the
            # script's own.
            engine = [line for line in lines if named in line and not line.startswith("route ") and
                      ("not loaded" in line or "cannot run" in line)]
            if len(engine) != 1 and route != "bytes":
                problems.append("%d engine lines name it" % len(engine))
        rows.append((route, want, outcome, "; ".join(problems)))
    return rows, text


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--player", required=True, help="the player to run")
    parser.add_argument("--vexel-data", required=True, help="the data tool that makes the record after the damage")
    parser.add_argument("--data", required=True, help="the routes' data folder, as the build makes it (left unchanged)")
    parser.add_argument("--out", required=True, help="folder for the runs and route_table.tsv")
    parser.add_argument("--timeout", type=float, default=120, help="seconds a run may take")
    parser.add_argument("--folder-name", help="the data folders' name (default: RoutesIntact, …; \"Data\" sets aside "
                        "Application.dataPath, which a player that takes it for <parent>/Data would miss)")
    parser.add_argument("--alone", action="store_true",
                        help="each changed route in a start of its own (27 starts): a stop shows which route it was")
    args = parser.parse_args()
    args.out = os.path.abspath(args.out)
    args.data = os.path.abspath(args.data)
    args.player = os.path.abspath(args.player)
    args.vexel_data = os.path.abspath(args.vexel_data)
    os.makedirs(args.out, exist_ok=True)
    failed = 0
    table = ["state\troute\texpected\toutcome\tproblem"]
    starts = [("intact", [r for r, _, _ in ROUTES])]
    for state in STATES[1:]:
        if args.alone:
            starts += [(state, [r]) for r, _, _ in ROUTES]
            continue
        starts.append((state, list(START_ROUTES)))
        starts.append((state, [r for r, _, _ in ROUTES if r not in START_ROUTES]))
    for state, routes in starts:
        rows, text = run_state(args, state, routes)
        with open(os.path.join(args.out, "%s-%s.log" % (state, routes[0])), "w") as f:
            f.write(text)
        for route, want, outcome, problem in rows:
            table.append("\t".join([state, route, want, outcome, problem]))
            if problem:
                failed += 1
                print("%s × %s: %s (%s)" % (route, state, problem, outcome))
    with open(os.path.join(args.out, "route_table.tsv"), "w") as f:
        f.write("\n".join(table) + "\n")
    cases = len(ROUTES) * len(STATES)
    print("routes' table: %d cases, %d as the table says, %d not" % (cases, cases - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
