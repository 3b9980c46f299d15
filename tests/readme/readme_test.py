#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs what the README tells a newcomer to run, so that it cannot go stale.

- Every example (a ```console block) of the README and of the documents
  beside it (docs/*.md, bench/README.md, tests/README.md) is replayed: each
  "$ " line runs
  in bash with the built programs first on PATH, and what it prints, standard
  error after standard output as a terminal shows it, must be the lines that
  follow, byte for byte.
- Every relative link of those documents names a file of the tree, and a
  link to a heading (file.md#heading) a heading of that file.
- The first set-up command runs in a scratch copy of the source tree, as on a
  fresh checkout; its output must be the partitions of 6 into 3 parts.
- The second set-up command must be the one CI runs.
- The example program of "Using the library" must be examples/echo_numbers.cpp,
  which CI builds against an installed copy of the library.

Usage: readme_test.py SOURCE_DIR BIN_DIR... [--no-build] [--crlf]
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile


def blocks(text, kind):
    return re.findall(r"^```" + kind + r"\n(.*?)^```\n", text, re.S | re.M)


def examples(text):
    """(command, expected output) pairs of every console block."""
    pairs = []
    for block in blocks(text, "console"):
        command, expected = None, []
        for line in block.splitlines(keepends=True):
            if line.startswith("$ "):
                if command is not None:
                    pairs.append((command, "".join(expected)))
                command, expected = line[2:].rstrip("\n"), []
            else:
                expected.append(line)
        if command is not None:
            pairs.append((command, "".join(expected)))
    return pairs


def run(command, env, cwd=None):
    done = subprocess.run(["bash", "-c", command], env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=1800)
    return done.stdout.decode("utf-8", "replace")


def documents(source):
    """The README first, then the documents it links to that hold examples."""
    docs = os.path.join(source, "docs")
    names = sorted(os.path.join("docs", n) for n in os.listdir(docs) if n.endswith(".md")) \
        if os.path.isdir(docs) else []
    names += [os.path.join("bench", "README.md"), os.path.join("tests", "README.md")]
    return ["README.md"] + [n for n in names if os.path.isfile(os.path.join(source, n))]


def check_examples(source, bin_dirs, crlf):
    env = dict(os.environ, PATH=os.pathsep.join(bin_dirs + [os.environ.get("PATH", "")]))
    failures = 0
    pairs = []
    for name in documents(source):
        with open(os.path.join(source, name)) as f:
            pairs += [(name, command, expected) for command, expected in examples(f.read())]
    for name, command, expected in pairs:
        got = run(command, env)
        if crlf:
            # The README shows the default build; a build with MS-DOS line
            # ends writes a carriage return before every line feed.
            got = got.replace("\r\n", "\n")
        if got != expected:
            failures += 1
            print(f"FAILED ({name}): {command}\n  expected {expected!r}\n  got      {got!r}")
    print(f"{len(pairs)} example commands replayed, {failures} differ")
    return failures == 0 and len(pairs) > 0


def anchor(heading):
    """The anchor a Markdown renderer gives a heading."""
    return re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")


def check_links(source):
    ok = True
    for name in documents(source):
        with open(os.path.join(source, name)) as f:
            text = f.read()
        for target in re.findall(r"\]\(([^)\s]+)\)", text):
            if re.match(r"[a-z]+:", target):
                continue
            path, _, heading = target.partition("#")
            path = os.path.normpath(os.path.join(os.path.dirname(name), path)) if path else name
            full = os.path.join(source, path)
            if not os.path.exists(full):
                print(f"FAILED ({name}): the link {target!r} names no file")
                ok = False
            elif heading:
                with open(full) as g:
                    anchors = [anchor(h) for h in re.findall(r"^#+ (.*)$", g.read(), re.M)]
                if heading not in anchors:
                    print(f"FAILED ({name}): the link {target!r} names no heading")
                    ok = False
    return ok


def copy_tree(source, target):
    ignore = shutil.ignore_patterns("build", "build-*", ".git", "Testing", "__pycache__")
    shutil.copytree(source, target, ignore=ignore, symlinks=True)


def check_setup(text, source, build):
    setup = text.split("## Set-up", 1)[1].split("\n## ", 1)[0]
    commands = [b.strip() for b in blocks(setup, "sh")]
    if len(commands) != 2:
        print(f"FAILED: the set-up section has {len(commands)} commands, not 2")
        return False
    ok = True
    ci = open(os.path.join(source, ".ci", "run")).read()
    if commands[1] not in ci.splitlines():
        print(f"FAILED: CI does not run the README's test command {commands[1]!r}")
        ok = False
    if build:
        with tempfile.TemporaryDirectory() as scratch:
            tree = os.path.join(scratch, "tree")
            copy_tree(source, tree)
            got = run(commands[0], dict(os.environ), cwd=tree)
            if not got.endswith("1 1 4 \n1 2 3 \n2 2 2 \n"):
                print(f"FAILED: {commands[0]}\n  printed ...{got[-400:]!r}")
                ok = False
            else:
                print("the set-up command builds and lists the partitions of 6 into 3 parts")
    return ok


def check_library_example(text, source):
    section = text.split("## Using the library", 1)[-1].split("\n## ", 1)[0]
    shown = blocks(section, "cpp")
    with open(os.path.join(source, "examples", "echo_numbers.cpp")) as f:
        example = f.read()
    if shown != [example]:
        print("FAILED: the example of \"Using the library\" is not examples/echo_numbers.cpp")
        return False
    return True


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    source, bin_dirs = args[0], args[1:]
    text = open(os.path.join(source, "README.md")).read()
    ok = check_examples(source, bin_dirs, "--crlf" in sys.argv)
    ok = check_links(source) and ok
    ok = check_setup(text, source, "--no-build" not in sys.argv) and ok
    ok = check_library_example(text, source) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
