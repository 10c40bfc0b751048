#!/usr/bin/env python3
"""Sums a ninja build's step durations from its .ninja_log.

The sum over every step, halved, estimates the build's wall-clock time on two
cores when the build had the machine to itself (on a busy machine each step
takes longer; tools/cpu-time-launcher.py measures processor time instead).
Only the last run of each output counts, so the log of a tree built once from
scratch gives the cold figure.

    tools/ninja-log-summary.py build/default [--top N] [--cores N]
"""
import argparse
import os
import sys


def read_steps(build_dir):
    path = os.path.join(build_dir, ".ninja_log")
    try:
        with open(path) as f:
            lines = f.read().splitlines()
    except OSError as e:
        sys.exit(f"ninja-log-summary: cannot read {path}: {e}")
    if not lines or not lines[0].startswith("# ninja log v"):
        sys.exit(f"ninja-log-summary: {path} is not a ninja log")
    last = {}
    for line in lines[1:]:
        parts = line.split("\t")
        if len(parts) < 5:
            continue
        start, end, _mtime, output, cmd_hash = parts[:5]
        last[output] = (int(start), int(end), cmd_hash)
    # A step with several outputs appears once per output: count it once.
    steps = {}
    for output, (start, end, cmd_hash) in last.items():
        key = (start, end, cmd_hash)
        steps.setdefault(key, []).append(output)
    return [(end - start, sorted(outputs)) for (start, end, _), outputs in steps.items()]


def kind(outputs):
    first = outputs[0]
    if first.endswith((".o", ".gch", ".pch")):
        return "compile"
    if first.endswith(".a"):
        return "archive"
    base = os.path.basename(first)
    if "." not in base or first.endswith(".so"):
        return "link"
    return "other"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build_dir")
    ap.add_argument("--top", type=int, default=0, help="also list the N slowest steps")
    ap.add_argument("--cores", type=int, default=2)
    args = ap.parse_args()
    steps = read_steps(args.build_dir)
    totals = {}
    counts = {}
    for ms, outputs in steps:
        k = kind(outputs)
        totals[k] = totals.get(k, 0) + ms
        counts[k] = counts.get(k, 0) + 1
    whole = sum(totals.values())
    print(f"{args.build_dir}: {len(steps)} steps")
    for k in ("compile", "link", "archive", "other"):
        if k in totals:
            print(f"  {k:8s} {counts[k]:5d} steps {totals[k] / 1000:9.1f} s")
    print(f"  total          {whole / 1000:9.1f} s  -> about {whole / 1000 / args.cores / 60:.1f} min"
          f" on {args.cores} cores")
    if args.top:
        print(f"  slowest {args.top}:")
        for ms, outputs in sorted(steps, reverse=True)[: args.top]:
            print(f"    {ms / 1000:7.1f} s  {outputs[0]}")


if __name__ == "__main__":
    main()
