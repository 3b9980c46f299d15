#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times lowval against the same series rule written the usual ways.

lowval reads 8 million mixed Reals ended by a zero (about 62 MB, written by
lowval_input.py to a temporary file). Every peer prints the same result
line as lowval (checked first), so the times compare what each way of
reading costs; the yardstick is lowval_fromchars, which reads 1 MiB blocks
with read(2) and converts with std::from_chars. Runs are paired: each round
runs every program once, in an order that rotates from round to round, and
the ratio lowval / peer is taken within the round; the table shows the
median of those ratios.

Peak memory is the child's ru_maxrss from wait4, taken by the small static
program peak_rss (peak_rss.c), since a child spawned straight from Python
carries the interpreter's high-water mark: lowval's peak on 100 MB of input
must equal its peak on 1 KB, since it keeps one 512-byte block and the
smallest value, never the series.

Start-up: midval on 999 numbers, over many starts, against an empty
statically linked C program; that is all midval does besides starting.

With strace installed, the system calls of one run of each are counted.

Usage: lowval_bench.py [--build DIR] [--rounds N] [--starts N] [--pairs N]
                       [--no-strace] [--tmp DIR]
DIR is a build tree configured with -DCONSOLE_IO_BENCHMARKS=ON, best in
Release; the default is build/release beside this script's parent.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lowval_input  # noqa: E402  (beside this script)
from bench_common import count_calls, median_ratio  # noqa: E402

SERIES_COUNT = 8_000_000
PEERS = ["lowval_fromchars", "lowval_stdio", "lowval_iostream"]
MIDVAL_COUNT = 999

# Most that lowval or midval may take relative to a peer: peer -> limit.
TARGETS = {"lowval_fromchars": 0.90, "empty": 1.15}


def find_programs(build):
    programs = {
        "lowval": os.path.join(build, "lowval", "lowval"),
        "midval": os.path.join(build, "midval", "midval"),
    }
    for name in PEERS + ["empty", "peak_rss"]:
        programs[name] = os.path.join(build, "bench", name)
    missing = [p for p in programs.values() if not os.access(p, os.X_OK)]
    if missing:
        sys.exit("not built: " + ", ".join(missing) +
                 "\n(configure with -DCONSOLE_IO_BENCHMARKS=ON and build all)")
    return programs


class Run:
    """One run: wall and CPU time in seconds, and the wait status."""

    def __init__(self, wall, cpu, status):
        self.wall = wall
        self.cpu = cpu
        self.status = status


def run(argv, input_path, out_path, err_fd=None):
    """Runs argv once, standard input from input_path and standard output
    into out_path (a regular file: /dev/null is a character device, which
    the programs treat as a terminal); standard error goes to err_fd when
    given."""
    in_fd = os.open(input_path, os.O_RDONLY)
    out_fd = os.open(out_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    actions = [(os.POSIX_SPAWN_DUP2, in_fd, 0), (os.POSIX_SPAWN_DUP2, out_fd, 1)]
    if err_fd is not None:
        actions.append((os.POSIX_SPAWN_DUP2, err_fd, 2))
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, {}, file_actions=actions)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    os.close(in_fd)
    os.close(out_fd)
    return Run(wall, usage.ru_utime + usage.ru_stime, status)


def run_checked(program, input_path, out_path):
    """A run that must end with status 0: the peers always do, and lowval
    and midval do at the end of their input, where the key wait gives 0."""
    result = run([program], input_path, out_path)
    if not os.WIFEXITED(result.status) or os.WEXITSTATUS(result.status) != 0:
        sys.exit(f"{program} failed with wait status {result.status}")
    return result


def peak_of(programs, name, input_path, out_path):
    """The program's ru_maxrss in KiB, as peak_rss reports it."""
    with tempfile.TemporaryFile() as err:
        result = run([programs["peak_rss"], programs[name]], input_path, out_path,
                     err.fileno())
        err.seek(0)
        report = err.read().decode()
    if not os.WIFEXITED(result.status) or os.WEXITSTATUS(result.status) != 0:
        sys.exit(f"{name} failed under peak_rss: {report!r}")
    return int(report.splitlines()[-1])


def output_of(program, input_path, out_path):
    run_checked(program, input_path, out_path)
    with open(out_path, "rb") as f:
        return f.read()


def check_same_output(programs, input_path, out_path):
    expected = output_of(programs["lowval"], input_path, out_path)
    if not expected.startswith(b"Minimum value is "):
        sys.exit(f"lowval printed {expected!r}")
    for peer in PEERS:
        got = output_of(programs[peer], input_path, out_path)
        if got != expected:
            sys.exit(f"{peer} prints {got!r}, lowval {expected!r}")
    return expected.decode().strip()


def rounds_of(names, programs, input_path, out_path, rounds):
    """Runs every named program once per round, rotating the order."""
    times = {name: [] for name in names}
    for r in range(rounds + 1):
        order = names[r % len(names):] + names[:r % len(names)]
        for name in order:
            result = run_checked(programs[name], input_path, out_path)
            if r > 0:  # the first round only warms the caches
                times[name].append(result)
    return times


def verdict(peer, ratio):
    limit = TARGETS.get(peer)
    if limit is None:
        return ""
    return f"target <= {limit:.2f}: " + ("met" if ratio <= limit else "MISSED")


def time_series(programs, input_path, out_path, rounds):
    names = ["lowval"] + PEERS
    times = rounds_of(names, programs, input_path, out_path, rounds)
    ours = times["lowval"]
    print("| peer | lowval s | peer s | ratio (wall) | ratio (cpu) | |")
    print("|---|---:|---:|---:|---:|---|")
    for peer in PEERS:
        wall = median_ratio(ours, times[peer], "wall")
        print(f"| {peer} | {statistics.median(r.wall for r in ours):.3f} "
              f"| {statistics.median(r.wall for r in times[peer]):.3f} "
              f"| {wall:.3f} | {median_ratio(ours, times[peer], 'cpu'):.3f} "
              f"| {verdict(peer, wall)} |", flush=True)


def body_of(path):
    """The series without its closing zero line."""
    with open(path, "rb") as f:
        data = f.read()
    assert data.endswith(b"\n0\n")
    return data[:-2]


def whole_lines(data, size):
    """At most size bytes of data, cut after a line end."""
    return data[:data.rindex(b"\n", 0, size) + 1]


def write_sized_inputs(series_path, work):
    """The series cut to about 1 KB, and repeated to 100 MB, each closed by
    a zero line."""
    body = body_of(series_path)
    small = os.path.join(work, "series_1k.in")
    with open(small, "wb") as f:
        f.write(whole_lines(body, 1024 - 2) + b"0\n")
    large = os.path.join(work, "series_100m.in")
    target = 100 * 1000 * 1000
    with open(large, "wb") as f:
        written = 0
        while written + len(body) <= target:
            f.write(body)
            written += len(body)
        f.write(whole_lines(body, target - written) + b"0\n")
    return small, large


def peak_memory(programs, small, large, out_path, pairs):
    """Peak memory on 1 KB and on 100 MB, run in pairs one right after the
    other. Most of ru_maxrss is the program's own code, mapped from the page
    cache, and how much of it is mapped drifts with what the machine caches
    at the moment; two runs next to each other see the same cache, so the
    pairs are compared, not runs far apart."""
    print(f"\nPeak memory (ru_maxrss of the child; medians of {pairs} pairs of runs):\n")
    print("| program | 1 KB input | 100 MB input | median of the differences | |")
    print("|---|---:|---:|---:|---|")
    for name in ["lowval"] + PEERS:
        small_peaks, large_peaks = [], []
        for i in range(pairs):
            paths = (small, large) if i % 2 == 0 else (large, small)
            peaks = {path: peak_of(programs, name, path, out_path) for path in paths}
            small_peaks.append(peaks[small])
            large_peaks.append(peaks[large])
        growth = statistics.median(b - a for a, b in zip(small_peaks, large_peaks))
        note = ""
        if name == "lowval":
            note = "must be the same: " + ("met" if growth <= 0 else "MISSED")
        print(f"| {name} | {statistics.median(small_peaks):.0f} KiB "
              f"| {statistics.median(large_peaks):.0f} KiB | {growth:+.0f} KiB | {note} |",
              flush=True)


def show_calls(strace, programs, input_path, out_path):
    """Where the system time goes: lowval reads its input in the stream's
    512-byte blocks, the yardstick in blocks of 1 MiB."""
    print("\nSystem calls of one run on the series (strace -c):\n")
    print("| program | total | read | others |")
    print("|---|---:|---:|---|")
    for name in ["lowval"] + PEERS:
        calls = count_calls(strace, programs[name], input_path, out_path)
        others = ", ".join(f"{k} {v}" for k, v in sorted(calls.items()) if k != "read")
        print(f"| {name} | {sum(calls.values())} | {calls.get('read', 0)} | {others} |",
              flush=True)


def write_midval_input(work):
    """A count of 999 and that many values of the benchmark's own mix."""
    path = os.path.join(work, "midval_999.in")
    rng = lowval_input.Xorshift(999)
    values = [lowval_input.one_value(rng.next()) for _ in range(MIDVAL_COUNT)]
    with open(path, "w") as f:
        f.write(f"{MIDVAL_COUNT}\n")
        for i in range(0, MIDVAL_COUNT, 10):
            f.write(" ".join(values[i:i + 10]) + "\n")
    return path


def time_startup(programs, input_path, out_path, starts):
    got = output_of(programs["midval"], input_path, out_path)
    if not got.startswith(b"Enter array elements count\nEnter array\nResult "):
        sys.exit(f"midval printed {got!r}")
    times = rounds_of(["midval", "empty"], programs, input_path, out_path, starts)
    ours, theirs = times["midval"], times["empty"]
    wall = median_ratio(ours, theirs, "wall")
    print(f"Start-up: midval on {MIDVAL_COUNT} numbers ({os.path.getsize(input_path)} bytes),"
          " each start timed from spawn to reaped:\n")
    print("| starts | midval | empty (static C) | ratio (wall) | ratio (cpu) | |")
    print("|---:|---:|---:|---:|---:|---|")
    print(f"| {starts} | {statistics.median(r.wall for r in ours) * 1e6:.0f} us "
          f"| {statistics.median(r.wall for r in theirs) * 1e6:.0f} us "
          f"| {wall:.3f} | {median_ratio(ours, theirs, 'cpu'):.3f} "
          f"| {verdict('empty', wall)} |")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(here, "..", "build", "release"))
    parser.add_argument("--rounds", type=int, default=7,
                        help="timed rounds of the series (default 7)")
    parser.add_argument("--starts", type=int, default=400,
                        help="starts of midval and of the empty program (default 400)")
    parser.add_argument("--pairs", type=int, default=7,
                        help="pairs of runs on 1 KB and 100 MB for peak memory (default 7)")
    parser.add_argument("--no-strace", action="store_true",
                        help="skip the system-call counts")
    parser.add_argument("--tmp", default=tempfile.gettempdir(),
                        help="where the inputs and the output file go (default the temp dir)")
    args = parser.parse_args()

    programs = find_programs(os.path.abspath(args.build))
    with tempfile.TemporaryDirectory(dir=args.tmp) as work:
        out_path = os.path.join(work, "out")
        # Start-up first, while this process is small: the cost of spawning
        # a child grows with the memory of the parent, and would blur the
        # ratio for both programs alike.
        time_startup(programs, write_midval_input(work), out_path, args.starts)
        series = os.path.join(work, "series.in")
        with open(series, "w", buffering=1 << 20) as f:
            lowval_input.write_series(f, SERIES_COUNT, seed=1)
        result = check_same_output(programs, series, out_path)
        print(f"\nSeries: {SERIES_COUNT} Reals, {os.path.getsize(series)} bytes; "
              f"every program prints \"{result}\".\n")
        print(f"Median of {args.rounds} paired ratios lowval / peer "
              "(below 1: lowval is faster):\n")
        time_series(programs, series, out_path, args.rounds)
        strace = None if args.no_strace else shutil.which("strace")
        if strace is not None:
            show_calls(strace, programs, series, out_path)
        small, large = write_sized_inputs(series, work)
        peak_memory(programs, small, large, out_path, args.pairs)


if __name__ == "__main__":
    main()
