#!/usr/bin/env python3
"""No shell script of the project decides from a pipe whose reader may leave
before its writer is done.

`writer | grep -q x` answers true as soon as grep has seen x; grep then
leaves, and a writer with more to say dies of SIGPIPE. Under
`set -o pipefail` the pipe's status is then the writer's death, and the check
says false for what it saw; with `set -e` a `v=$(writer | head -n 1)` ends the
whole script. Whether the writer still had something to write when the reader
left is a race, won or lost by the scheduler: a check that passes on an idle
machine fails on a busy one. Every reader in a pipe must read to the end (a
here-string or a variable holds the whole output, then the check reads that);
this test finds the ones that may not, in every tracked bash script,
whether or not the script sets pipefail itself (a sourced helper runs under
its caller's options). Scripts for sh are left as they are: the suite runs
them with Debian's sh, which has no pipefail, so a pipe's status is its
last reader's (and has no here-strings to read a whole output from).

usage: pipe_readers_test.py ROOT
"""
import re
import subprocess
import sys

# Readers that may leave before their input ends, by their first word.
EARLY = {
    "head": lambda words: True,
    # -q/--quiet/--silent leave at the first match, -m/--max-count at the
    # Nth, -l/-L at the first line that decides.
    "grep": lambda words: any(
        w in ("--quiet", "--silent", "--files-with-matches", "--files-without-match")
        or w.startswith("--max-count")
        or (re.fullmatch(r"-[A-Za-z][A-Za-z0-9]*", w) and re.search(r"[qmlL]", w[1:]))
        for w in words[1:] if w.startswith("-")),
    # `read` takes a line and leaves the rest unread.
    "read": lambda words: True,
}


def shell_files(root):
    listed = subprocess.run(["git", "-C", root, "ls-files", "-z"], capture_output=True, check=True).stdout
    for name in listed.decode().split("\0"):
        if not name:
            continue
        path = f"{root}/{name}"
        try:
            with open(path, "rb") as f:
                first = f.readline()
        except OSError:
            continue
        if first.startswith(b"#!") and not b"bash" in first:
            continue
        if name.endswith(".sh") or name == ".ci/run" or first.startswith(b"#!"):
            yield name, path


def logical_lines(text):
    """Lines with their continuations joined, each with its first line's number."""
    start, parts = None, []
    for number, line in enumerate(text.split("\n"), 1):
        if start is None:
            start = number
        if line.endswith("\\"):
            parts.append(line[:-1])
            continue
        parts.append(line)
        yield start, " ".join(parts)
        start, parts = None, []
    if parts:
        yield start, " ".join(parts)


def pipe_stages(line):
    """The commands after each single `|` outside quotes and comments."""
    stages, quote, i = [], None, 0
    while i < len(line):
        c = line[i]
        if quote:
            if c == "\\" and quote == '"':
                i += 2
                continue
            if c == quote:
                quote = None
        elif c in "'\"":
            quote = c
        elif c == "\\":
            i += 2
            continue
        elif c == "#" and (i == 0 or line[i - 1] in " \t;(|&"):
            break
        elif c == "|":
            if line[i + 1:i + 2] in ("|", "&") or line[i - 1:i] == "|":
                i += 2 if line[i + 1:i + 2] in ("|", "&") else 1
                continue
            stages.append(line[i + 1:])
        i += 1
    return stages


def words_of(command):
    # The command's words up to its end (a ; & | ) or a redirection).
    match = re.match(r"\s*((?:[^;&|)<>]|\\.)*)", command)
    return match.group(1).split() if match else []


def early_readers(text):
    for number, line in logical_lines(text):
        for stage in pipe_stages(line):
            words = words_of(stage)
            # `while read` reads every line: only a bare read leaves early.
            if words and words[0] in EARLY and EARLY[words[0]](words):
                yield number, " ".join(words)


def main():
    root = sys.argv[1]
    found = []
    checked = 0
    for name, path in shell_files(root):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        checked += 1
        found += [f"{name}:{number}: | {reader}" for number, reader in early_readers(text)]
    # The finder itself, on the shapes it must and must not take.
    must = ['ldd "$p" | grep -q libasan && s=yes', 'x=$(a | head -n 1)', 'a |\\\n  grep -qF "$b"',
            'a | grep -m1 b', 'a | grep -c -q b', 'ls | read first']
    must_not = ['a || grep -q b', 'grep -q "a|b" <<<"$x"', "grep -q 'a\\|b' f", 'a |& tee f', 'a | grep -v b',
                'a | while read -r l; do :; done', '# a | head', 'a | tail -n 1', 'a | grep -c b']
    wrong = [s for s in must if not list(early_readers(s))] + [s for s in must_not if list(early_readers(s))]
    if wrong:
        print("the finder misjudges: " + "; ".join(wrong))
        return 1
    if found:
        print("readers that may leave before the writer is done (read the whole output first, then decide):")
        print("\n".join(found))
        return 1
    print(f"{checked} shell scripts: every reader in a pipe reads to the end")
    return 0


if __name__ == "__main__":
    sys.exit(main())
