#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times partlist against the same enumeration written the usual ways.

Every peer prints the same lines as partlist (checked first), so the times
compare what each way of printing costs. Runs are paired: each round runs
every program once, in an order that rotates from round to round, and the
ratio partlist / peer is taken within the round; the table shows the median
of those ratios. Output goes to a regular file or to a pipe that this script
drains, never to /dev/null, which partlist treats as a terminal. Start-up is
timed on "5 1" over many starts against the hand-written peer and an empty
static C program. With strace installed, the system calls of one run of
each program are counted.

Usage: partlist_bench.py [--build DIR] [--rounds N] [--starts N] [--no-strace]
DIR is a build tree configured with -DCONSOLE_IO_BENCHMARKS=ON, best in
Release; the default is build/release beside this script's parent.
"""

import argparse
import hashlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_common import count_calls, median_ratio  # noqa: E402

WORKLOADS = [("170 6", 1868056), ("155 99", 526823)]
STARTUP_INPUT = "5 1"
PEERS = ["partlist_write", "partlist_stdio", "partlist_iostream"]

# Most that partlist may take relative to a peer: (peer, workload) -> limit.
TARGETS = {
    ("partlist_write", "170 6"): 1.02,
    ("partlist_write", "155 99"): 1.02,
    ("partlist_write", STARTUP_INPUT): 1.02,
}


def find_programs(build):
    programs = {"partlist": os.path.join(build, "partlist", "partlist")}
    for name in PEERS + ["empty"]:
        programs[name] = os.path.join(build, "bench", name)
    missing = [p for p in programs.values() if not os.access(p, os.X_OK)]
    if missing:
        sys.exit("not built: " + ", ".join(missing) +
                 "\n(configure with -DCONSOLE_IO_BENCHMARKS=ON and build all)")
    return programs


class Run:
    """One run: wall time and the child's CPU time, in seconds."""

    def __init__(self, wall, cpu, size):
        self.wall = wall
        self.cpu = cpu
        self.size = size


def run(program, input_path, sink, out_path, drain_buffer):
    """Runs the program once with its input from input_path.

    sink "file": standard output is out_path, emptied first. sink "pipe":
    standard output is a pipe that this process reads to its end.
    """
    in_fd = os.open(input_path, os.O_RDONLY)
    if sink == "file":
        out_fd = os.open(out_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        read_fd = None
    else:
        read_fd, out_fd = os.pipe()
    actions = [(os.POSIX_SPAWN_DUP2, in_fd, 0), (os.POSIX_SPAWN_DUP2, out_fd, 1)]
    size = 0
    start = time.perf_counter()
    pid = os.posix_spawn(program, [program], {}, file_actions=actions)
    if read_fd is not None:
        os.close(out_fd)
        view = memoryview(drain_buffer)
        while True:
            n = os.readv(read_fd, [view])
            if n == 0:
                break
            size += n
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    os.close(in_fd)
    if read_fd is not None:
        os.close(read_fd)
    else:
        size = os.fstat(out_fd).st_size
        os.close(out_fd)
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        sys.exit(f"{program} failed with wait status {status}")
    return Run(wall, usage.ru_utime + usage.ru_stime, size)


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def check_same_output(programs, inputs, out_path, drain_buffer):
    """Every peer must print exactly what partlist prints."""
    for workload, lines in WORKLOADS:
        run(programs["partlist"], inputs[workload], "file", out_path, drain_buffer)
        with open(out_path, "rb") as f:
            count = sum(block.count(b"\n") for block in iter(lambda: f.read(1 << 20), b""))
        if count != lines:
            sys.exit(f"partlist printed {count} lines for {workload}, not {lines}")
        expected = digest(out_path)
        for peer in PEERS:
            run(programs[peer], inputs[workload], "file", out_path, drain_buffer)
            if digest(out_path) != expected:
                sys.exit(f"{peer} prints other lines than partlist for {workload}")


def rounds_of(names, programs, input_path, sink, out_path, drain_buffer, rounds):
    """Runs every named program once per round, rotating the order."""
    times = {name: [] for name in names}
    for r in range(rounds + 1):
        order = names[r % len(names):] + names[:r % len(names)]
        for name in order:
            result = run(programs[name], input_path, sink, out_path, drain_buffer)
            if r > 0:  # the first round only warms the caches
                times[name].append(result)
    return times


def verdict(peer, workload, ratio):
    limit = TARGETS.get((peer, workload))
    if limit is None:
        return ""
    return f"target <= {limit:.2f}: " + ("met" if ratio <= limit else "MISSED")


def time_workloads(programs, inputs, out_path, drain_buffer, rounds):
    print("| workload | stdout | peer | partlist s | peer s | ratio (wall) | ratio (cpu) | |")
    print("|---|---|---|---:|---:|---:|---:|---|")
    names = ["partlist"] + PEERS
    for workload, _ in WORKLOADS:
        for sink in ("file", "pipe"):
            times = rounds_of(names, programs, inputs[workload], sink, out_path,
                              drain_buffer, rounds)
            ours = times["partlist"]
            for peer in PEERS:
                wall = median_ratio(ours, times[peer], "wall")
                cpu = median_ratio(ours, times[peer], "cpu")
                print(f"| {workload} | {sink} | {peer} "
                      f"| {statistics.median(r.wall for r in ours):.3f} "
                      f"| {statistics.median(r.wall for r in times[peer]):.3f} "
                      f"| {wall:.3f} | {cpu:.3f} | {verdict(peer, workload, wall)} |",
                      flush=True)


def time_startup(programs, inputs, out_path, drain_buffer, starts):
    peers = ["partlist_write", "empty"]
    times = rounds_of(["partlist"] + peers, programs, inputs[STARTUP_INPUT], "file",
                      out_path, drain_buffer, starts)
    ours = times["partlist"]
    print("\nStart-up, each start timed from spawn to reaped:\n")
    print("| input | stdout | peer | partlist | peer | ratio (wall) | ratio (cpu) | |")
    print("|---|---|---|---:|---:|---:|---:|---|")
    for peer in peers:
        theirs = times[peer]
        wall = median_ratio(ours, theirs, "wall")
        name = "empty (static C)" if peer == "empty" else peer
        print(f"| {STARTUP_INPUT} x {starts} | file | {name} "
              f"| {statistics.median(r.wall for r in ours) * 1e6:.0f} us "
              f"| {statistics.median(r.wall for r in theirs) * 1e6:.0f} us "
              f"| {wall:.3f} | {median_ratio(ours, theirs, 'cpu'):.3f} "
              f"| {verdict(peer, STARTUP_INPUT, wall)} |")


def show_calls(strace, programs, inputs, out_path):
    print("\nSystem calls per run (strace -c -f, stdout a file):\n")
    print("| workload | program | total | write | read | others |")
    print("|---|---|---:|---:|---:|---|")
    for workload in [STARTUP_INPUT] + [w for w, _ in WORKLOADS]:
        names = ["partlist", "empty"] if workload == STARTUP_INPUT else ["partlist"] + PEERS
        for name in names:
            calls = count_calls(strace, programs[name], inputs[workload], out_path)
            others = ", ".join(f"{k} {v}" for k, v in sorted(calls.items())
                               if k not in ("read", "write"))
            print(f"| {workload} | {name} | {sum(calls.values())} "
                  f"| {calls.get('write', 0)} | {calls.get('read', 0)} | {others} |",
                  flush=True)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(here, "..", "build", "release"))
    parser.add_argument("--rounds", type=int, default=7,
                        help="timed rounds per workload and sink (default 7)")
    parser.add_argument("--starts", type=int, default=1000,
                        help="starts of each program for start-up (default 1000)")
    parser.add_argument("--no-strace", action="store_true",
                        help="skip the system-call counts")
    parser.add_argument("--tmp", default=tempfile.gettempdir(),
                        help="where the output file and inputs go (default the temp dir)")
    args = parser.parse_args()

    programs = find_programs(os.path.abspath(args.build))
    drain_buffer = bytearray(1 << 20)
    with tempfile.TemporaryDirectory(dir=args.tmp) as work:
        inputs = {}
        for workload in [w for w, _ in WORKLOADS] + [STARTUP_INPUT]:
            inputs[workload] = os.path.join(work, workload.replace(" ", "_") + ".in")
            with open(inputs[workload], "w") as f:
                f.write(workload + "\n")
        out_path = os.path.join(work, "out")
        check_same_output(programs, inputs, out_path, drain_buffer)
        print(f"Median of {args.rounds} paired ratios partlist / peer "
              f"(below 1: partlist is faster); output files in {args.tmp}\n")
        time_workloads(programs, inputs, out_path, drain_buffer, args.rounds)
        time_startup(programs, inputs, out_path, drain_buffer, args.starts)
        strace = shutil.which("strace")
        if args.no_strace:
            pass
        elif strace is None:
            print("\nstrace is not installed: no system-call counts")
        else:
            show_calls(strace, programs, inputs, out_path)


if __name__ == "__main__":
    main()
