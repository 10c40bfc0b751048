#!/usr/bin/env python3
"""The C# compiler's cache hands out an earlier compilation's outputs only for
the same compilation: each case changes one thing and must compile again
(or, for what does not count, must not).

  managed_cache_test.py ROOT

A stand-in compiler writes the assembly (its arguments and a count of its
runs, so a handed-out copy is told from a new compile) and its .mdb.
"""
import os
import subprocess
import sys
import tempfile

root = os.path.abspath(sys.argv[1])
cache_tool = os.path.join(root, "tools", "managed-cache.py")
failures = []

with tempfile.TemporaryDirectory(prefix="managed-cache-") as scratch:
    runs = os.path.join(scratch, "runs")
    compiler = os.path.join(scratch, "fake-mcs")
    with open(compiler, "w") as f:
        f.write("""#!%s -S
import sys
runs = %r
n = (len(open(runs).read()) if __import__("os").path.exists(runs) else 0) + 1
open(runs, "a").write("x")
args = sys.argv[1:]
if "-fail" in args:
    print("error CS0000: asked to fail")
    sys.exit(1)
out = [a[5:] for a in args if a.startswith("-out:")][0]
srcs = [a for a in args if not a.startswith("-")]
body = " ".join(args) + "|" + "|".join(open(s).read() for s in srcs) + "|run %%d" %% n
open(out, "w").write(body)
open(out + ".mdb", "w").write("mdb " + body)
print("compiled " + __import__("os").path.basename(out))
""" % (sys.executable, runs))
    os.chmod(compiler, 0o755)
    cache = os.path.join(scratch, "cache")
    trees = [os.path.join(scratch, t) for t in ("tree-a", "tree-b")]
    src = os.path.join(scratch, "src")
    os.makedirs(src)
    for t in trees:
        os.makedirs(os.path.join(t, "gen"))

    def write(path, text):
        with open(path, "w") as f:
            f.write(text)

    def count():
        return len(open(runs).read()) if os.path.exists(runs) else 0

    def compile_in(tree, out_name, sources, refs=(), extra=()):
        out = os.path.join(tree, "Managed", out_name)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        cmd = [sys.executable, "-S", cache_tool, "--cache", cache, "--tree", tree, "--", compiler,
               "-target:library", *extra, "-out:" + out, *["-r:" + r for r in refs], *sources]
        run = subprocess.run(cmd, cwd=src, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        return run.returncode, run.stdout.decode(), out

    def expect(what, compiled, before, printed=None, text=None):
        ran = count() - before
        if ran != (1 if compiled else 0):
            failures.append("%s: the compiler ran %d times, expected %d" % (what, ran, 1 if compiled else 0))
        if printed is not None and printed.strip() != text:
            failures.append("%s: printed %r, expected %r" % (what, printed.strip(), text))

    write(os.path.join(src, "A.cs"), "class A {}")
    write(os.path.join(src, "B.cs"), "class B {}")
    for t in trees:
        write(os.path.join(t, "gen", "Gen.cs"), "class Gen {}")

    # The set-up proves itself: a first compilation runs the compiler.
    n = count()
    rc, printed, out_a = compile_in(trees[0], "Lib.dll", ["A.cs", "B.cs"])
    if rc != 0 or count() != n + 1 or not os.path.isfile(out_a + ".mdb"):
        print("FAILED: the stand-in compiler did not run through the cache (status %d): %s" % (rc, printed))
        sys.exit(1)
    first = open(out_a).read()

    # The same compilation in the other tree: handed out, the same bytes, the
    # same printed line, the .mdb too.
    n = count()
    rc, printed, out_b = compile_in(trees[1], "Lib.dll", ["A.cs", "B.cs"])
    expect("the same compilation in the other tree", False, n, printed, "compiled Lib.dll")
    if open(out_b).read() != first or open(out_b + ".mdb").read() != "mdb " + first:
        failures.append("the handed-out assembly or .mdb differ from the compiled ones")

    # Each change that makes another assembly compiles again.
    n = count()
    write(os.path.join(src, "B.cs"), "class B { int x; }")
    compile_in(trees[1], "Lib.dll", ["A.cs", "B.cs"])
    expect("a changed source", True, n)
    n = count()
    compile_in(trees[1], "Lib.dll", ["B.cs", "A.cs"])
    expect("the sources in another order", True, n)
    n = count()
    compile_in(trees[1], "Lib.dll", ["A.cs", "B.cs"], extra=["-unsafe"])
    expect("another option", True, n)
    n = count()
    compile_in(trees[1], "Other.dll", ["A.cs", "B.cs"])
    expect("another assembly name", True, n)
    n = count()
    rc, _, lib_b = compile_in(trees[1], "Lib.dll", ["A.cs", "B.cs"])
    expect("the changed source again", False, n)
    write(os.path.join(scratch, "Ref.dll"), "one")
    n = count()
    compile_in(trees[1], "User.dll", ["A.cs"], refs=[os.path.join(scratch, "Ref.dll")])
    expect("a first use of a reference", True, n)
    write(os.path.join(scratch, "Ref.dll"), "two")
    n = count()
    compile_in(trees[1], "User.dll", ["A.cs"], refs=[os.path.join(scratch, "Ref.dll")])
    expect("a changed reference", True, n)

    write(os.path.join(scratch, "res.txt"), "one")
    compile_in(trees[1], "Res.dll", ["A.cs"], extra=["-resource:" + os.path.join(scratch, "res.txt")])
    write(os.path.join(scratch, "res.txt"), "two")
    n = count()
    compile_in(trees[1], "Res.dll", ["A.cs"], extra=["-resource:" + os.path.join(scratch, "res.txt")])
    expect("a changed resource file", True, n)

    # The output's folder does not count; a generated source counts by its
    # place in its tree and its contents.
    n = count()
    compile_in(trees[0], "Gen.dll", [os.path.join(trees[0], "gen", "Gen.cs")])
    compile_in(trees[1], "Gen.dll", [os.path.join(trees[1], "gen", "Gen.cs")])
    expect("a generated source in both trees", True, n)
    write(os.path.join(trees[1], "gen", "Gen.cs"), "class Gen { int y; }")
    n = count()
    compile_in(trees[1], "Gen.dll", [os.path.join(trees[1], "gen", "Gen.cs")])
    expect("a generated source changed in one tree", True, n)

    # A failure is not stored: it fails again, with its message.
    for attempt in (1, 2):
        n = count()
        rc, printed, _ = compile_in(trees[0], "Bad.dll", ["A.cs"], extra=["-fail"])
        if rc == 0:
            failures.append("a failed compilation ended with status 0 (attempt %d)" % attempt)
        expect("a failed compilation, attempt %d" % attempt, True, n, printed, "error CS0000: asked to fail")

    # MANAGED_CACHE_DISABLE=1 compiles every time.
    n = count()
    os.environ["MANAGED_CACHE_DISABLE"] = "1"
    compile_in(trees[0], "Lib.dll", ["A.cs", "B.cs"])
    del os.environ["MANAGED_CACHE_DISABLE"]
    expect("with the cache disabled", True, n)

for f in failures:
    print("FAILED: %s" % f)
if failures:
    sys.exit(1)
print("managed cache: every change compiles again, the same compilation is handed out")
