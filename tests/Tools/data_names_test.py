#!/usr/bin/env python3
"""The names vexel-data is given, for `record` and `build`, each either acted on
or refused with status 1 and a line that names it; and every name it writes
into the data folder's record reads back as the record's reader reads it.

Each case runs on a data folder of its own: Managed/A.dll (an assembly of
one class, compiled with mcs) and its symbol file,
recorded, then A.dll compiled again (other bytes), as a person has it before
`vexel-data record`. Acted on: status 0, the record reads back and lists the
file's bytes as they are now. Refused: status 1, the file named on one line,
the record's bytes and the data folder as they were (nothing else written).

usage: data_names_test.py <vexel-data> <scratch folder>
"""
import concurrent.futures
import hashlib
import os
import re
import shutil
import subprocess
import sys

tool, scratch = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])

RECORD_LINE = re.compile(rb"([0-9a-f]{64}) ([0-9]+) (.+)")


def read_record(path):
    """The record as the player's reader takes it: the entries by name, or
    None when a line is not "<SHA-256> <size> <name>"."""
    entries = {}
    with open(path, "rb") as f:
        for line in f.read().split(b"\n"):
            if not line or line.startswith(b"#"):
                continue
            m = RECORD_LINE.fullmatch(line)
            if not m:
                return None
            entries[m.group(3).decode()] = (m.group(1).decode(), int(m.group(2)))
    return entries


def entry_of(path):
    data = open(path, "rb").read()
    return (hashlib.sha256(data).hexdigest(), len(data))


def snapshot(folder):
    """Every name under FOLDER with what it is (bytes, link target, kind)."""
    found = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            rel = os.path.relpath(path, folder)
            if os.path.islink(path):
                found[rel] = ("link", os.readlink(path))
            elif os.path.isfile(path):
                found[rel] = ("file", open(path, "rb").read())
            else:
                found[rel] = ("other", os.stat(path).st_mode)
    return found


class Case:
    def __init__(self, name, command, acted, names=(), shown=None, setup=None, check=None):
        self.name = name
        self.command = command  # the arguments after vexel-data; D is the data folder, C the content
        self.acted = acted  # True: acted on; False: refused
        self.names = names  # record names that must then list the file's bytes as they are
        self.shown = shown  # the text the refusal's line must hold
        self.setup = setup
        self.check = check


def compiled(text, name, file="A.dll"):
    """An assembly of one class, named as its file (A), compiled: the tool
    records only an assembly the runtime reads whole."""
    folder = os.path.join(scratch, "compiled", name)
    os.makedirs(folder)
    with open(os.path.join(folder, "A.cs"), "w") as f:
        f.write("public class %s {}\n" % text)
    subprocess.run([shutil.which("mcs") or "mcs", "-nologo", "-target:library", "-out:" + os.path.join(folder, file),
                    os.path.join(folder, "A.cs")], check=True, capture_output=True)
    with open(os.path.join(folder, file), "rb") as f:
        return f.read()


def data_folder(case_dir):
    d = os.path.join(case_dir, "D")
    os.makedirs(os.path.join(d, "Managed"))
    for name, data in (("A.dll", ASSEMBLY_ONE), ("A.dll.mdb", b"symbols one")):
        with open(os.path.join(d, "Managed", name), "wb") as f:
            f.write(data)
    write_record(d, ["Managed/A.dll", "Managed/A.dll.mdb"])
    with open(os.path.join(d, "Managed", "A.dll"), "wb") as f:
        f.write(ASSEMBLY_TWO)
    c = os.path.join(case_dir, "C")
    os.makedirs(c)
    with open(os.path.join(c, "level0.json"), "w") as f:
        f.write('[{"class": "GameObject", "id": 1, "m_Name": "x"}]\n')
    return d, c


def write_record(folder, names):
    """A record as the builder writes one (made here: the cases time the tool)."""
    with open(os.path.join(folder, "dataRecord"), "w") as f:
        for name in names:
            f.write("%s %d %s\n" % (entry_of(os.path.join(folder, name)) + (name,)))


def touch(path, data=b"bytes"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def exe_and_module(d):
    """A program assembly and a module, compiled: the tool records only what
    the runtime reads whole."""
    managed = os.path.join(d, "Managed")
    source = os.path.join(d, "E.cs")
    with open(source, "w") as f:
        f.write("public class E { public static void Main() {} }\n")
    mcs = shutil.which("mcs") or "mcs"
    subprocess.run([mcs, "-nologo", "-target:exe", "-out:" + os.path.join(managed, "E.exe"), source],
                   check=True, capture_output=True)
    subprocess.run([mcs, "-nologo", "-target:module", "-out:" + os.path.join(managed, "M.netmodule"), source],
                   check=True, capture_output=True)
    os.remove(source)
    touch(os.path.join(managed, "E.exe.mdb"))


def other_folder(case_dir):
    """A second data folder whose record must come through untouched."""
    o = os.path.join(case_dir, "Other")
    touch(os.path.join(o, "mainData"), b"the other folder's")
    write_record(o, ["mainData"])
    return o


def link_record_to_other(case_dir, d, c):
    o = other_folder(case_dir)
    os.remove(os.path.join(d, "dataRecord"))
    os.symlink(os.path.join(o, "dataRecord"), os.path.join(d, "dataRecord"))
    return open(os.path.join(o, "dataRecord"), "rb").read()


def other_record_kept(case_dir, d, before):
    o = os.path.join(case_dir, "Other")
    if open(os.path.join(o, "dataRecord"), "rb").read() != before:
        return "the other folder's record was written through the link"
    if os.path.islink(os.path.join(d, "dataRecord")):
        return "the record is still a link"
    return None


def link_record_to_zero(case_dir, d, c):
    os.remove(os.path.join(d, "dataRecord"))
    os.symlink("/dev/zero", os.path.join(d, "dataRecord"))


def record_is_a_file(case_dir, d, before):
    if not os.path.isfile(os.path.join(d, "dataRecord")) or os.path.islink(os.path.join(d, "dataRecord")):
        return "the record is not a file of its own"
    return None


def record_is_a_folder(case_dir, d, c):
    os.remove(os.path.join(d, "dataRecord"))
    os.mkdir(os.path.join(d, "dataRecord"))


def record_is_a_pipe(case_dir, d, c):
    os.remove(os.path.join(d, "dataRecord"))
    os.mkfifo(os.path.join(d, "dataRecord"))


def record_with(text):
    """A record of the data folder's own entries, then changed by TEXT (a
    function of its bytes), as a person or a cut write leaves it."""
    def setup(case_dir, d, c):
        path = os.path.join(d, "dataRecord")
        with open(path, "rb") as f:
            data = f.read()
        with open(path, "wb") as f:
            f.write(text(data))
    return setup


def bad_size(data):
    """The second line's size mistyped ("83x6")."""
    lines = data.split(b"\n")
    digest, size, name = lines[1].split(b" ", 2)
    lines[1] = b" ".join([digest, size[:1] + b"x" + size[1:], name])
    return b"\n".join(lines)


# The record's own state: one the tool cannot read is refused naming it
# and its line, and left as it is (never emptied, nor written anew).
RECORD_STATES = [
    ("one bad line", record_with(bad_size), "D/dataRecord: line 2"),
    ("a cut line", record_with(lambda data: data[:-40]), "D/dataRecord: line 2"),
    ("CR LF line ends", record_with(lambda data: data.replace(b"\n", b"\r\n")), "D/dataRecord: line 1"),
    ("no bytes", record_with(lambda data: b""), "D/dataRecord: "),
]


# The runtime's verdicts on the two assemblies, kept for all cases.
ENV = dict(os.environ, XDG_CACHE_HOME=os.path.join(scratch, "cache"))
ASSEMBLY_ONE = ASSEMBLY_TWO = ASSEMBLY_TAB = b""
R = ["record", "--out", "D"]
B = ["build", "--content", "C", "--out", "D"]
CASES = [
    # record: the names a person types after compiling again.
    Case("record, no names", R, True, ["Managed/A.dll", "Managed/A.dll.mdb"]),
    Case("record, its name", R + ["Managed/A.dll"], True, ["Managed/A.dll"]),
    Case("record, absent", R + ["Managed/B.dll"], False, shown="D/Managed/B.dll: no such file"),
    Case("record, misspelt", R + ["Managed/A.dl"], False, shown="D/Managed/A.dl: no such file"),
    Case("record, misspelt folder", R + ["Manged/A.dll"], False, shown="D/Manged/A.dll: no such file"),
    Case("record, from the current folder", R + ["D/Managed/A.dll"], True, ["Managed/A.dll"]),
    Case("record, from the current folder, ./", R + ["./D/Managed/A.dll"], True, ["Managed/A.dll"]),
    Case("record, absolute path", R + ["@/D/Managed/A.dll"], True, ["Managed/A.dll"]),
    Case("record, ./ in the data folder", R + ["./Managed/A.dll"], True, ["Managed/A.dll"]),
    Case("record, from the current folder, outside", R + ["X/A.dll"], False, shown="X/A.dll: not in the data folder",
         setup=lambda case_dir, d, c: touch(os.path.join(case_dir, "X", "A.dll"))),
    Case("record, absent from both", R + ["D/Managed/B.dll"], False, shown="D/Managed/B.dll: no such file"),
    Case("record, out of the folder", R + ["../Other/mainData"], False, shown="../Other/mainData: not in the data folder",
         setup=lambda case_dir, d, c: other_folder(case_dir)),
    Case("record, a folder", R + ["Managed"], False, shown="D/Managed: is a folder"),
    Case("record, a pipe", R + ["Managed/P.dll"], False, shown="D/Managed/P.dll: is a named pipe",
         setup=lambda case_dir, d, c: os.mkfifo(os.path.join(d, "Managed", "P.dll"))),
    Case("record, a line break", R + ["Managed/A\nB.dll"], False, shown="Managed/A\\nB.dll: the name holds a line break",
         setup=lambda case_dir, d, c: touch(os.path.join(d, "Managed", "A\nB.dll"))),
    Case("record, a line break in Managed", R, False, shown="Managed/A\\nB.dll: the name holds a line break",
         setup=lambda case_dir, d, c: touch(os.path.join(d, "Managed", "A\nB.dll"))),
    Case("record, a tab", R + ["Managed/A\tB.dll"], True, ["Managed/A\tB.dll"],
         setup=lambda case_dir, d, c: touch(os.path.join(d, "Managed", "A\tB.dll"), ASSEMBLY_TAB)),
    Case("record, a leading dash", R + ["-A.dll"], False, shown="-A.dll",
         setup=lambda case_dir, d, c: touch(os.path.join(d, "-A.dll"))),
    Case("record, a leading dash after --", R + ["--", "-A.dll"], True, ["-A.dll"],
         setup=lambda case_dir, d, c: touch(os.path.join(d, "-A.dll"))),
    Case("record, an absent data folder", ["record", "--out", "E", "Managed/A.dll"], False, shown="E"),
    Case("record, misspelt subcommand", ["recrod", "--out", "D"], False, shown="recrod"),
    Case("record, the record a link to another folder's", R, True, ["Managed/A.dll"],
         setup=link_record_to_other, check=other_record_kept),
    Case("record, the record a link to /dev/zero", R, True, ["Managed/A.dll"],
         setup=link_record_to_zero, check=record_is_a_file),
    Case("record, the record a pipe", R, True, ["Managed/A.dll"], setup=record_is_a_pipe, check=record_is_a_file),
    Case("record, the record a folder", R, False, shown="D/dataRecord: is a folder", setup=record_is_a_folder),
    Case("record, its name, the record a link to another folder's", R + ["Managed/A.dll"], True, ["Managed/A.dll"],
         setup=link_record_to_other, check=other_record_kept),
    Case("record, its name, no record", R + ["Managed/A.dll"], True, ["Managed/A.dll"],
         setup=lambda case_dir, d, c: os.remove(os.path.join(d, "dataRecord"))),
    Case("record, no names, no record", R, True, ["Managed/A.dll", "Managed/A.dll.mdb"],
         setup=lambda case_dir, d, c: os.remove(os.path.join(d, "dataRecord"))),
    # An application assembly and a module of a multi-module assembly are
    # what the player's gate loads as a library is: recorded with them.
    Case("record, no names, an .exe and a module", R, True,
         ["Managed/A.dll", "Managed/E.exe", "Managed/E.exe.mdb", "Managed/M.netmodule"],
         setup=lambda case_dir, d, c: exe_and_module(d)),
    Case("record, no names, a folder without Managed", ["record", "--out", "D/Managed"], False, shown="D/Managed"),
    Case("record, no names, an empty Managed", R, False, shown="D/Managed",
         setup=lambda case_dir, d, c: [os.remove(os.path.join(d, "Managed", n)) for n in ("A.dll", "A.dll.mdb")]),
    # build: the content's names and the folders given.
    Case("build", B, True, ["level0", "Managed/A.dll"]),
    Case("build, --only", B + ["--only", "level0"], True, ["level0"]),
    Case("build, --only misspelt", B + ["--only", "levl0"], False, shown="levl0"),
    Case("build, --only out of the content", B + ["--only", "../C/level0"], False, shown="../C/level0"),
    Case("build, a content file with a line break", B, False, shown="lev\\nel0.json: the name holds a line break",
         setup=lambda case_dir, d, c: shutil.copy(os.path.join(c, "level0.json"), os.path.join(c, "lev\nel0.json"))),
    Case("build, a content file with a tab", B, True, ["lev\tel0", "level0"],
         setup=lambda case_dir, d, c: shutil.copy(os.path.join(c, "level0.json"), os.path.join(c, "lev\tel0.json"))),
    Case("build, a line break in Managed", B, False, shown="Managed/A\\nB.dll: the name holds a line break",
         setup=lambda case_dir, d, c: touch(os.path.join(d, "Managed", "A\nB.dll"))),
    Case("build, absent content", ["build", "--content", "Absent", "--out", "D"], False, shown="Absent"),
    Case("build, --managed absent", B + ["--managed", "Absent"], False, shown="Absent"),
    Case("build, --import-root absent", B + ["--import-root", "Absent"], False, shown="Absent"),
    Case("build, content with a leading dash", ["build", "--content", "-C", "--out", "D"], True, ["level0"],
         setup=lambda case_dir, d, c: shutil.copytree(c, os.path.join(case_dir, "-C"))),
    Case("build, content with a leading dash as --content=", ["build", "--content=-C", "--out", "D"], True, ["level0"],
         setup=lambda case_dir, d, c: shutil.copytree(c, os.path.join(case_dir, "-C"))),
    Case("build, misspelt subcommand", ["bild", "--content", "C", "--out", "D"], False, shown="bild"),
    Case("build, the record a link to another folder's", B, True, ["level0", "Managed/A.dll"],
         setup=link_record_to_other, check=other_record_kept),
    Case("build, the record a link to /dev/zero", B, True, ["level0"], setup=link_record_to_zero, check=record_is_a_file),
    Case("build, the record a folder", B, False, shown="D/dataRecord: is a folder", setup=record_is_a_folder),
    Case("build, no record", B, True, ["level0", "Managed/A.dll", "Managed/A.dll.mdb"],
         setup=lambda case_dir, d, c: os.remove(os.path.join(d, "dataRecord"))),
    Case("build, a content file named as the record", B, False, shown="dataRecord.json",
         setup=lambda case_dir, d, c: shutil.copy(os.path.join(c, "level0.json"), os.path.join(c, "dataRecord.json"))),
    Case("build, a content file named as the record, no record", B, False, shown="dataRecord.json",
         setup=lambda case_dir, d, c: (shutil.copy(os.path.join(c, "level0.json"), os.path.join(c, "dataRecord.json")),
                                       os.remove(os.path.join(d, "dataRecord")))),
]
for state, setup, shown in RECORD_STATES:
    for command, how in ((R + ["Managed/A.dll"], "record, its name"), (R, "record, no names"), (B, "build")):
        CASES.append(Case("%s, the record with %s" % (how, state), command, False, shown=shown, setup=setup))


def run_case(index, case):
    case_dir = os.path.join(scratch, str(index))
    os.makedirs(case_dir)
    d, c = data_folder(case_dir)
    state = case.setup(case_dir, d, c) if case.setup else None
    before = snapshot(d)
    command = [a.replace("@", case_dir) if a.startswith("@") else a for a in case.command]
    try:
        r = subprocess.run([tool] + command, cwd=case_dir, capture_output=True, timeout=60, env=ENV)
    except subprocess.TimeoutExpired:
        return "did not end in 60 s"
    err = r.stderr.decode(errors="replace")
    said = "status %d, said: %r" % (r.returncode, err.strip()[-600:])
    if case.acted:
        if r.returncode != 0:
            return "not acted on: " + said
        record = os.path.join(d, "dataRecord")
        if os.path.islink(record) or not os.path.isfile(record):
            return "the record is not a file of the data folder's own (%s)" % (
                "a link to " + os.readlink(record) if os.path.islink(record) else "not a file")
        entries = read_record(record)
        if entries is None:
            return "the record written does not read back: %r" % open(os.path.join(d, "dataRecord"), "rb").read()[:400]
        for name in case.names:
            path = os.path.join(d, name)
            if entries.get(name) != entry_of(path):
                return "the record does not list %r as it is (%r): %s" % (name, entries.get(name), said)
    else:
        if r.returncode != 1:
            return "not refused with status 1: " + said
        lines = [l for l in err.split("\n") if case.shown in l]
        if not lines:
            return "no line holds %r: %s" % (case.shown, said)
        after = snapshot(d)
        if after != before:
            changed = sorted(set(after.items()) ^ set(before.items()), key=str)
            return "refused, but the data folder changed: %r" % [k for k, _ in changed][:6]
    if case.check:
        return case.check(case_dir, d, state)
    return None


def main():
    global ASSEMBLY_ONE, ASSEMBLY_TWO, ASSEMBLY_TAB
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    ASSEMBLY_ONE, ASSEMBLY_TWO = compiled("One", "one"), compiled("Two", "two")
    ASSEMBLY_TAB = compiled("Tab", "tab", "A\tB.dll")
    failed = 0
    # Each case has a folder of its own: they run side by side.
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        verdicts = list(pool.map(lambda item: run_case(*item), enumerate(CASES)))
    for case, why in zip(CASES, verdicts):
        if why:
            failed += 1
            print("FAILED %s: %s" % (case.name, why))
    if failed:
        print("data names: %d of %d cases fail" % (failed, len(CASES)))
    else:
        print("data names: all %d cases pass" % len(CASES))
    if not failed:
        shutil.rmtree(scratch, ignore_errors=True)
    return 1 if failed else 0


sys.exit(main())
