#!/usr/bin/env python3
"""Compiles each source that a build compiled inside a batch on its own, for its syntax only.

A batch of a unity build is one translation unit: a source that forgets an include compiles
there whenever an earlier source of its batch included it, and fails in every build that compiles
it alone (the default, the README's own builds). This takes the batches from a build folder's
compile_commands.json, compiles every source they hold after their first (under the given
folders, when any are given) with its batch's command (flags, definitions, precompiled standard
headers), and names each that fails.

    sources-alone.py BUILD_FOLDER [--jobs N] [--under FOLDER]...
"""

import argparse
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

INCLUDED = re.compile(r'^#include "(.+)"$')


def batch_sources(batch):
    with open(batch, encoding="utf-8") as text:
        return [m.group(1) for m in map(INCLUDED.match, text.read().splitlines()) if m]


def alone(command, batch, source):
    """The batch's command made to check one source's syntax: no object, no dependency file."""
    words = shlex.split(command)
    if words and os.path.basename(words[0]) == "ccache":
        words = words[1:]
    kept = []
    skip = False
    for word in words:
        if skip:
            skip = False
            continue
        if word in ("-o", "-MT", "-MF"):
            skip = True
            continue
        if word in ("-MD", "-MMD", "-c"):
            continue
        kept.append(source if word == batch else word)
    return kept + ["-fsyntax-only"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--under", action="append", default=[],
                        help="check only the sources under this folder (any, when none is named)")
    options = parser.parse_args()
    roots = [os.path.realpath(folder) + os.sep for folder in options.under]

    with open(os.path.join(options.build, "compile_commands.json"), encoding="utf-8") as text:
        entries = json.load(text)
    checks = []
    seen = set()
    batches = 0
    for entry in entries:
        batch = entry["file"]
        if "/Unity/unity_" not in batch:
            continue
        batches += 1
        # The first source of a batch was compiled alone already, but for what precedes it.
        for source in batch_sources(batch)[1:]:
            if roots and not any(os.path.realpath(source).startswith(r) for r in roots):
                continue
            # A source that several targets compile (the tests' shared support) is checked once.
            if source in seen:
                continue
            seen.add(source)
            checks.append((source, entry["directory"], alone(entry["command"], batch, source)))
    if not batches:
        print("sources-alone: no batches in %s" % options.build, file=sys.stderr)
        return 2

    def run(check):
        source, folder, command = check
        done = subprocess.run(command, cwd=folder, capture_output=True, text=True)
        return source, done.returncode, done.stderr

    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(options.jobs, 1)) as pool:
        for source, status, errors in pool.map(run, checks):
            if status != 0:
                failed.append(source)
                print("%s does not compile on its own:\n%s" % (source, errors), file=sys.stderr)
    print("sources-alone: %d of %d batched sources compile on their own"
          % (len(checks) - len(failed), len(checks)))
    for source in failed:
        print("  fails alone: %s" % source, file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
