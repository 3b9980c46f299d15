# SPDX-License-Identifier: MIT
"""What the whole-process benchmarks share: paired ratios and system-call counts."""

import re
import statistics
import subprocess
import tempfile

# A row of the table strace -c prints: time, seconds, usecs/call, calls,
# errors (when there were any), and the call's name.
SUMMARY_LINE = re.compile(r"^\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:(\d+)\s+)?(\w+)\s*$")


def median_ratio(ours, theirs, field):
    """The median of the run-by-run ratios of one field of paired runs."""
    return statistics.median(getattr(a, field) / getattr(b, field)
                             for a, b in zip(ours, theirs))


def count_calls(strace, program, input_path, out_path):
    """System calls of one run, by name, from strace -c -f."""
    with tempfile.NamedTemporaryFile(mode="r", suffix=".strace") as log, \
            open(input_path, "rb") as stdin, open(out_path, "wb") as stdout:
        subprocess.run([strace, "-c", "-f", "-o", log.name, program],
                       stdin=stdin, stdout=stdout, check=True)
        calls = {}
        for line in log:
            m = SUMMARY_LINE.match(line)
            if m and m.group(3) != "total":
                calls[m.group(3)] = int(m.group(1))
        return calls
