#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The DOS programs in DOSBox against the Linux build.

Runs the whole-program cases of partlist, midval and lowval in one headless
DOSBox start, through a batch file that runs RUNCASE.COM once per case, and
compares each case's standard output and standard error, byte for byte,
and its exit status with those of the same program built for Linux with
the DOS build's line ends, limits and help. At the console and NUL, the
bytes compared are those the program handed DOS for handles 1 and 2, in
the order it wrote them, which RUNCASE keeps: the console would make a
bare line feed look right on the screen. The key cases, whose keys come
from the keyboard buffer, have their statuses here; so have the counts of
writes that show unit buffering at the console and NUL, and none in a
file. After each program nothing may be left for the next reader of the
console, neither in the keyboard buffer nor in what DOS has taken from it.

    dosbox_test.py DOSBOX RUNCASE DIVCHECK DOS_DIR HOST_DIR [PROGRAM...]

DOS_DIR and HOST_DIR hold the DOS programs (PARTLIST.COM...) and the Linux
ones (partlist...); the cases of the named programs run (all by default).
DIVCHECK.COM checks the 64-bit division of the DOS run-time routines.
"""
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

# Keys as INT 16h function 05h takes them: scan code, then character.
ENTER = "1C0D"
DIGITS = {"0": "0B30", "1": "0231", "2": "0332", "3": "0433", "4": "0534",
          "5": "0635", "6": "0736", "7": "0837", "8": "0938", "9": "0A39",
          ".": "342E", "-": "0C2D"}


def typed(text):
    """The keys that type text, each line ended by Enter."""
    keys = []
    for c in text:
        keys.append(ENTER if c == "\n" else DIGITS[c])
    return keys


def case(program, stdin=b"", args="", **more):
    c = {"program": program, "stdin": stdin, "args": args, "out": "file", "host": True,
         "keys": None, "status": None, "writes": None, "like": None, "closed": None,
         "short": False, "stderr": None, "before_key": None}
    c.update(more)
    return c


SIX_IN_THREE = b"6 3\n"

PARTLIST = [case("partlist", i) for i in [
    # The worked examples and the short ones.
    b"6 3\n", b"7 2\n", b"5 1\n", b"4 4\n", b"8 3\n", b"9 2",
    b"2 3\n", b"0 1\n", b"-3 2\n", b"1 5\n", b"-32768 1\n",
    b"6 0\n", b"0 0\n", b"-5 0\n",
    # The most parts there is room for, and one more.
    b"99 99\n", b"0 99\n", b"101 100\n", b"6 32767\n",
    # Every form of an Integer, whitespace, carriage returns, Ctrl-Z.
    b"010 3\n", b"0x6 3\n", b"0X6 03\n", b"+6 +3\n", b"65542 3\n",
    b"-65530 3\n", b"4294967302 3\n", b"09\n", b"6 3x\n", b"6 3 and more\n",
    b"\n\n \t 6\n\n\v\f 3\n", b"6\r\n3\r\n", b"1\r0 2\n", b"6 3\x1a9\n",
    b"-32768 2\n", b"32768 2\n", b"0x8000 2\n", b"20 4\n",
    # Refusals.
    b"", b" \n\n\t", b"\x1a6 3\n", b"x", b"- 6 3\n", b"+", b"\xe9", b"0x",
    b"0xg 3\n", b"6", b"6 \n\n", b"6\x1a3\n", b"6 three\n", b"6 0xz\n",
    b"6 -\n", b"6 -1\n", b"6 -0x1\n", b"6 32768\n", b"6 65535\n",
]]

# Unit buffering: each of the 3 lines of 6 3 is 3 parts, 3 blanks and its
# end, 21 insertions, each written at once at the console and NUL; in a
# file each line is written as it ends.
PARTLIST += [
    case("partlist", SIX_IN_THREE, out="nul", writes=21),
    case("partlist", SIX_IN_THREE, out="con", writes=21),
    case("partlist", SIX_IN_THREE, writes=3),
]


def padded(text, size, rest):
    """text, blanks up to size bytes, then rest."""
    return text + b" " * (size - len(text)) + rest


def one_to(n):
    return str(n).encode() + b"\n" + b" ".join(str(i).encode() for i in range(1, n + 1)) + b"\n"


NINES = b"9" * 5000
LONG_LIST = b"400\n" + b"".join(b"2 " if i == 200 else b"4 " if i == 201 else b"1 "
                                 for i in range(1, 401))

MIDVAL = [case("midval", i) for i in [
    b"3\n5 1 3\n", b"4\n1 2 3 10\n", b"1\n7\n", b"2\n0.5 0.25\n",
    b"5\n9 -8 7 6 5\n", b"7\n1 2 3 -4.75 5 6 7\n", b"6\n-1 -2 -3 -4 -5 -6\n",
    b"2\n0.1 0.2\n", b"2\n3.4028235e38 3.4028235e38\n", b"2\n-3.4028235e38 -1e39\n",
    b"2\n3.4028235e38 -3.4028235e38\n", b"2\n1e-45 1e-45\n", b"2\n-0 0\n",
    b"3\n5 1 3 junk\n", b"1\n7 8 9 x", b"2\n1 2\x1a junk", b"1 7",
    b"\n\n 2\t\n\n 1\r\n\v\f2\r\n", b"2 .5 5.", b"3 +1e3 2.5E-1 -7",
    b"010 1 2 3 4 5 6 7 8 9 10", b"0x3 1 010 3", b"2.5 1",
    # The most numbers there is room for, and one more.
    one_to(999), one_to(998), one_to(1000), b"32767\n1\n",
    # The key from redirected input: the byte after the stream's blocks.
    padded(b"3 5 1 3", 512, b"m and more"), padded(b"1 7", 512, b"\xe9"),
    padded(b"1 7", 512, b""), padded(LONG_LIST, 1024, b"K"),
    padded(b"1", 511, b"9") + padded(b"", 512, b"K"),
    padded(b"3 1 2", 512, padded(b"3", 512, b"Z")),
    # Refusals and the fault report.
    b"0\n", b"-5 1 2\n", b"32768\n", b"65536\n", b"", b" \n\n", b"x",
    b"5\n1 2 3\n", b"1", b"3 1 x 2", b"3 1 - 2", b"2 1 1e+", b"3 1\x1a 2 3",
    b"3\n1 " + NINES + b" 2\n", b"1\n." + NINES + b"\n", b"1 -" + NINES,
]]

LOWVAL = [case("lowval", i) for i in [
    b"5 -2 7 0\n", b"0.5 3 0\n", b"0\n", b"3.38e38 0\n",
    b"3.37e38 3.4028235e38 1e39 1e5000 0\n", b"3.370001e38 3.37e38 0\n",
    b"3.369999e38 0\n", b"-1 -7 -3 0\n", b"3 3 3 0\n", b"-0.5 2 -0.5 0\n",
    b"1e-40 1 0\n", b"1e-45 0\n", b"-3.4028235e38 -1e39 0\n",
    b"7\n\n  \t-2.5e1\r\n+3\v\f0", b"4 -0 -5 0\n", b"4 0.0 -5 0\n",
    b"4 .0e7 -5 0\n", b"4 00 -5 0\n", b"4 1e-46 -5 0\n", b"4 -1e-50 -5 0\n",
    b"4 0x5 -5 0\n", b"5 0 x\n", b"", b" \n\n", b"5 -2", b"5 -2\n",
    b"5 -2\x1a -9 0\n", b"5\n-2\n7\n0\n", b"5\n-2\n7\n",
    padded(b"5 -2 7 0", 512, b"A and more"), padded(b"5 0 -9 0", 512, b"B"),
    padded(b"0", 512, b"\xff"), padded(b"0", 512, b""),
    padded(b"5", 511, b"0") + padded(b"", 512, b"D"), padded(b"5 -2\x1a 0", 512, b"E"),
    b"x", b"5 -x 0", b"5 . 0", b"5 +", b"5 1e 0", b"5 1e+", b"5 \xe9",
    b"1 " + NINES + b" 0\n", b"-" + NINES,
]]

# The key wait at the console: the numbers are typed too, each line ended
# by Enter, and the key that follows them ends the program with its code.
# A cursor or function key is 0 and its scan code, both taken; Ctrl-C is
# the key 3 and nothing else.
KEYS = [("q", "1071", 113), ("Enter", ENTER, 13), ("Escape", "011B", 27),
        ("Ctrl-C", "2E03", 3), ("Up", "4800", 0), ("F1", "3B00", 0)]
for name, key, code in KEYS:
    MIDVAL.append(case("midval", b"2\n1\n4\n", keys=typed("2\n1\n4\n") + [key], status=code))
    LOWVAL.append(case("lowval", b"5\n-2\n0\n", keys=typed("5\n-2\n0\n") + [key], status=code))

# A standard handle that is not open: the failed read or write is reported
# in the same words as on Linux.
CLOSED = []
for program, stdin in [("partlist", SIX_IN_THREE), ("midval", b"3 5 1 3 q"),
                       ("lowval", b"5 -2 0 q")]:
    CLOSED += [case(program, stdin, closed=0), case(program, stdin, closed=1)]

# A full disk: the floppy in A: has one free cluster of 512 bytes, which
# partlist's output overflows; Linux writes to /dev/full. (A disk with no
# free cluster at all cannot stand in: DOSBox's driver of disk images then
# takes the write and puts it over the root folder.)
FULL = [case("partlist", b"30 4\n", out="full")]

# Less memory than the segment: the program refuses to start rather than
# put its stack over memory that is not its own.
SHORT = [case("partlist", SIX_IN_THREE, short=True, status=1,
              stderr=b"not enough memory for the program and its stack\r\n")]


def division_records():
    """DIVCHECK's records: edge operands around the word and half-word
    boundaries and powers of ten, then a random sample of every pair of
    lengths."""
    edges = [1, 2, 3, 7, 10, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x100000000,
             0x100000001, 0x1FFFFFFFF, 0xFFFFFFFF00000000, 2**63 - 1, 2**63, 2**63 + 1,
             2**64 - 1, 2**64 - 2] + [10**k for k in range(1, 20)]
    pairs = [(n, d) for n in edges for d in edges]
    rng = random.Random(19)
    for _ in range(1500):
        n = rng.getrandbits(rng.randint(1, 64)) or 1
        d = rng.getrandbits(rng.randint(1, 64)) or 1
        pairs.append((n, d))
    records = b""
    for n, d in pairs:
        sn = n - 2**64 if n >= 2**63 else n
        sd = d - 2**64 if d >= 2**63 else d
        if sn == -2**63 and sd == -1:
            continue
        sq = abs(sn) // abs(sd) * (1 if (sn < 0) == (sd < 0) else -1)
        sr = sn - sq * sd
        records += struct.pack("<QQQQqqQQ", n, d, n // d, n % d, sq, sr,
                               (n & -n).bit_length() - 1, 64 - n.bit_length())
    return records


DIVISION = [case("divcheck", division_records(), host=False, status=0)]

# The key wait flushes nothing: in a file the result line is written after
# the key, the two prompts before it with the reads they come before. At
# the console and NUL each of the 5 insertions is written at once, all
# before the key.
TYPED = typed("2\n1\n4\n") + ["1071"]
MIDVAL += [
    case("midval", b"2\n1\n4\n", keys=TYPED, status=113, writes=3, before_key=2),
    case("midval", b"2\n1\n4\n", keys=TYPED, status=113, out="nul", writes=5, before_key=5),
    case("midval", b"2\n1\n4\n", keys=TYPED, status=113, out="con", writes=5, before_key=5),
]

# What reaches a device, byte for byte, at the console and NUL: the help's
# lines, a refusal of the input and of an argument and the fault report on
# standard error, and the key case's prompts and result.
DEVICE = []
for out in ["con", "nul"]:
    DEVICE += [
        case("partlist", args="--help", out=out),
        case("partlist", b"6 -1\n", out=out),
        case("midval", b"3\n1 " + NINES + b" 2\n", out=out),
        case("lowval", b"5 -2 0\n", args="--verbose", out=out),
        case("lowval", b"5\n-2\n0\n", keys=typed("5\n-2\n0\n") + ["1071"], status=113, out=out),
    ]

COMMAND_LINE = []
for program in ["partlist", "midval", "lowval"]:
    COMMAND_LINE += [
        case(program, args="--help"),
        case(program, args="--version"),
        case(program, b"6 3\n", args="--verbose"),
        case(program, args="--help --version"),
        case(program, args="--version extra"),
        case(program, args="-"),
        case(program, args="/?"),
        case(program, args="/? --version"),
        case(program, args="/h"),
    ]
# An argument is refused as it was typed, in the console's code page: there
# 0x82 is the letter é, not a control as it would be among UTF-8 bytes.
COMMAND_LINE.append(case(
    "partlist", args="café", host=False, status=2,
    stderr="partlist: unexpected argument 'café'; partlist takes no arguments and reads"
           " n and k from standard input (see partlist --help)\r\n".encode("cp437")))


def write_dos_text(path, data):
    with open(path, "wb") as f:
        f.write(data)


def at_device(c):
    """Whether the case's standard output is a device, whose bytes RUNCASE
    keeps with those of standard error, which it leaves at the console."""
    return c["out"] in ("con", "nul")


def batch_line(i, c, programs):
    name = programs[c["program"]]
    keys = ",".join(c["keys"]) if c["keys"] is not None else "-"
    option = f"/C:{c['closed']} " if c["closed"] is not None else ""
    if c["short"]:
        option += "/S "
    errors = f"E{i:03}.TXT"
    if at_device(c):
        option += f"/W:W{i:03}.TXT "
        errors = "-"
    line = f"RUNCASE {option}R{i:03}.TXT {errors} {keys} {name} {c['args']}".rstrip()
    if c["keys"] is None:
        line += f" < I{i:03}.TXT"
    line += {"file": f" > O{i:03}.TXT", "nul": " > NUL", "con": "",
             "full": f" > A:\\O{i:03}.TXT"}[c["out"]]
    return line + "\r\n"


CONFIG = """[sdl]
output=surface
[dosbox]
memsize=16
[cpu]
core=auto
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
[autoexec]
"""


def fat12_floppy(path, free_clusters):
    """A 160 KiB FAT12 floppy image whose one file, FILL.BIN, takes every
    cluster but free_clusters of them."""
    sector = 512
    sectors, reserved, fats, fat_sectors, root_entries = 320, 1, 2, 1, 64
    root_sectors = root_entries * 32 // sector
    data_start = reserved + fats * fat_sectors + root_sectors
    clusters = sectors - data_start
    image = bytearray(sectors * sector)
    boot = (b"\xeb\x3c\x90" + b"DOSTEST " + sector.to_bytes(2, "little") + b"\x01"
            + reserved.to_bytes(2, "little") + bytes([fats]) + root_entries.to_bytes(2, "little")
            + sectors.to_bytes(2, "little") + b"\xfe" + fat_sectors.to_bytes(2, "little")
            + (8).to_bytes(2, "little") + (1).to_bytes(2, "little") + bytes(4))
    image[0:len(boot)] = boot
    image[510:512] = b"\x55\xaa"
    used = clusters - free_clusters
    entries = [0xFFE, 0xFFF] + [n + 1 for n in range(2, used + 1)] + [0xFFF]
    fat = bytearray(fat_sectors * sector)
    for n, value in enumerate(entries):
        at = n * 3 // 2
        if n % 2 == 0:
            fat[at] = value & 0xFF
            fat[at + 1] = (fat[at + 1] & 0xF0) | (value >> 8)
        else:
            fat[at] = (fat[at] & 0x0F) | ((value & 0x0F) << 4)
            fat[at + 1] = value >> 4
    for copy in range(fats):
        at = (reserved + copy * fat_sectors) * sector
        image[at:at + len(fat)] = fat
    entry = (b"FILL    BIN" + b"\x20" + bytes(14) + (2).to_bytes(2, "little")
             + (used * sector).to_bytes(4, "little"))
    at = (reserved + fats * fat_sectors) * sector
    image[at:at + 32] = entry
    with open(path, "wb") as f:
        f.write(image)


def run_dosbox(dosbox, work):
    with open(os.path.join(work, "dosbox.conf"), "w") as f:
        f.write(CONFIG)
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    drive = os.path.join(work, "c")
    floppy = os.path.join(work, "full.img")
    fat12_floppy(floppy, 1)
    subprocess.run([dosbox, "-conf", os.path.join(work, "dosbox.conf"),
                    "-c", f"imgmount a {floppy} -t floppy",
                    "-c", f"mount c {drive}", "-c", "c:", "-c", "CASES.BAT"],
                   env=env, cwd=work, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=600, check=False)


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def host_run(host_dir, c):
    args = (c["like"] or c["args"]).split()
    closed = c["closed"]
    to_full = c["out"] == "full"
    with open("/dev/full" if to_full else os.devnull, "wb") as full:
        done = subprocess.run([os.path.join(host_dir, c["program"], c["program"])] + args,
                              input=c["stdin"], timeout=60,
                              stderr=subprocess.STDOUT if at_device(c) else subprocess.PIPE,
                              stdout=full if to_full else subprocess.PIPE,
                              preexec_fn=(lambda: os.close(closed)) if closed is not None else None)
    return done.stdout, done.stderr or b"", done.returncode


def main(argv):
    dosbox, runcase, divcheck, dos_dir, host_dir = argv[1:6]
    wanted = argv[6:] or ["partlist", "midval", "lowval"]
    programs = {p: p.upper() + ".COM" for p in wanted}
    cases = [c for c in PARTLIST + MIDVAL + LOWVAL + CLOSED + FULL + SHORT + DEVICE + COMMAND_LINE
             if c["program"] in programs] + DIVISION
    programs["divcheck"] = "DIVCHECK.COM"

    work = tempfile.mkdtemp(prefix="dosbox_test.")
    drive = os.path.join(work, "c")
    os.mkdir(drive)
    shutil.copy(runcase, os.path.join(drive, "RUNCASE.COM"))
    shutil.copy(divcheck, os.path.join(drive, "DIVCHECK.COM"))
    for p in wanted:
        shutil.copy(os.path.join(dos_dir, p, programs[p]), os.path.join(drive, programs[p]))
    lines = []
    for i, c in enumerate(cases):
        write_dos_text(os.path.join(drive, f"I{i:03}.TXT"), c["stdin"])
        lines.append(batch_line(i, c, programs))
    # A batch file started from DOSBox's command line never returns to it.
    lines.append("exit\r\n")
    with open(os.path.join(drive, "CASES.BAT"), "w", newline="", encoding="cp437") as f:
        f.writelines(lines)
    run_dosbox(dosbox, work)

    failures = 0
    for i, c in enumerate(cases):
        shown = repr(c["stdin"]) if len(c["stdin"]) <= 60 else repr(c["stdin"][:60]) + "..."
        what = f"{c['program']} {c['args']} <{shown}>".replace("  ", " ")
        if c["keys"] is not None:
            what += f" keys {','.join(c['keys'])}"
        if c["closed"] is not None:
            what += f" handle {c['closed']} closed"
        if at_device(c):
            what += f" to {c['out'].upper()}"
        report = read(os.path.join(drive, f"R{i:03}.TXT"))
        if report is None:
            print(f"FAIL {what}: no report (the batch stopped)")
            failures += 1
            continue
        fields = report.decode().split()
        got = dict(zip(fields[0::2], map(int, fields[1::2])))
        problems = []
        stdout, stderr, status = host_run(host_dir, c) if c["host"] else (b"", b"", 0)
        if c["short"]:
            stdout = b""
        if c["status"] is not None:
            status = c["status"]
        if c["stderr"] is not None:
            stderr = c["stderr"]
        if c["out"] == "file":
            dos_out = read(os.path.join(drive, f"O{i:03}.TXT")) or b""
            if dos_out != stdout:
                problems.append(f"stdout {dos_out[:300]!r}, expected {stdout[:300]!r}")
        if at_device(c):
            # Standard output and error together, as the Linux build wrote
            # them to one pipe.
            sent = read(os.path.join(drive, f"W{i:03}.TXT")) or b""
            if got["written"] != len(sent):
                problems.append(f"{got['written']} bytes written, {len(sent)} of them kept")
            if sent != stdout:
                problems.append(f"sent to the device {sent[:300]!r}, expected {stdout[:300]!r}")
        else:
            dos_err = read(os.path.join(drive, f"E{i:03}.TXT")) or b""
            if dos_err != stderr:
                problems.append(f"stderr {dos_err!r}, expected {stderr!r}")
        if got["ended"] != 0 or got["status"] != status:
            problems.append(f"status {got['status']} (ended {got['ended']}), expected {status}")
        if c["writes"] is not None and got["writes"] != c["writes"]:
            problems.append(f"{got['writes']} writes to standard output, expected {c['writes']}")
        if c["before_key"] is not None and got["before_key"] != c["before_key"]:
            problems.append(f"{got['before_key']} writes before the key, expected {c['before_key']}")
        if got["held"] != 0:
            problems.append(f"DOS held {got['held']} byte(s) for the next reader of the console")
        if got["left"] != 0:
            problems.append(f"{got['left']} keys left in the keyboard buffer")
        if problems:
            failures += 1
            print(f"FAIL {what}:\n    " + "\n    ".join(problems))
    print(f"{len(cases) - failures} of {len(cases)} cases as expected")
    if failures == 0:
        shutil.rmtree(work)
    else:
        print(f"the DOS drive is kept in {drive}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
