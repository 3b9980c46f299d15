#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the documents that the packages carry, from the project's own:

  debian-changelog  CHANGELOG.md as a Debian changelog, gzip-compressed
  debian-copyright  LICENSE as a machine-readable Debian copyright file
  windows-text      a text file in ASCII with CR LF line ends, as Windows tools
                    show it
  man-text          a manual page rendered by groff as plain text with CR LF
                    line ends, in UTF-8, or with --ascii as windows-text
  dos-text          a text file with CR LF line ends in code page 437, as DOS
                    shows it

The output depends on the input alone (no times, names or paths), so that
two builds of one tree give the same bytes.
"""

import argparse
import datetime
import gzip
import io
import re
import subprocess
import sys
import textwrap
import unicodedata

WIDTH = 79  # Debian's changelog tools expect lines of at most 80 columns.


def markdown_inline(text):
    """Plain text of a Markdown line: links give their text, escapes go."""
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    return re.sub(r"\\([\\`*_{}\[\]()#+\-.!<>|])", r"\1", text)


def changelog_releases(text):
    """The released versions of a Keep-a-Changelog file, newest first, as
    (version, date, blocks); a block is (heading or None, lines)."""
    releases = []
    heading = re.compile(r"^## \[?([0-9][^\]\s]*)\]? - (\d{4}-\d{2}-\d{2})\s*$")
    current = None
    for line in text.splitlines():
        if line.startswith("## "):
            m = heading.match(line)
            # An Unreleased section (or any without a version and a date)
            # is not a release, and nothing of it is packaged.
            current = None
            if m:
                current = (m.group(1), m.group(2), [])
                releases.append(current)
            continue
        if current is None or line.startswith("# "):
            continue
        if line.startswith("### "):
            current[2].append((line[4:].strip(), []))
        else:
            if not current[2]:
                current[2].append((None, []))
            current[2][-1][1].append(line)
    return releases


def wrap(text, first, rest):
    return textwrap.wrap(text, WIDTH, initial_indent=first, subsequent_indent=rest,
                         break_long_words=False, break_on_hyphens=False) or [first.rstrip()]


def change_lines(lines, indent):
    """A section's Markdown lines as Debian changelog lines: each list item
    and paragraph reflowed under the indent, code kept as it is."""
    blocks = []  # [kind, depth, text]: kind is "item", "text", "code" or "gap"
    in_code = False
    for line in lines:
        if line.strip().startswith("```"):
            in_code = not in_code
            continue
        item = re.match(r"^(\s*)[-*+] (.*)$", line)
        if in_code:
            blocks.append(["code", 0, line])
        elif item:
            blocks.append(["item", len(item.group(1)) // 2, item.group(2).strip()])
        elif not line.strip():
            blocks.append(["gap", 0, ""])
        elif blocks and blocks[-1][0] in ("item", "text"):
            blocks[-1][2] += " " + line.strip()
        else:
            blocks.append(["text", 0, line.strip()])
    out = []
    for kind, depth, text in blocks:
        lead = indent + "  " * depth
        if kind == "code":
            out.append((indent + "  " + text).rstrip())
        elif kind == "gap":
            if out and out[-1]:
                out.append("")
        elif kind == "item":
            out.extend(wrap(markdown_inline(text), lead + "- ", lead + "  "))
        else:
            out.extend(wrap(markdown_inline(text), lead, lead))
    while out and not out[-1]:
        out.pop()
    while out and not out[0]:
        out.pop(0)
    return out


def debian_changelog(args):
    with open(args.changelog, encoding="utf-8") as f:
        releases = changelog_releases(f.read())
    if not releases or releases[0][0] != args.version:
        found = releases[0][0] if releases else "none"
        sys.exit(f"{args.changelog}: the newest release is {found}, not {args.version}")
    # CHANGELOG.md gives a release's day only, while each entry of Debian's
    # changelog must be later than the one before: releases of one day are
    # set a minute apart, in the order they were made.
    minute = {}
    for version, date, blocks in reversed(releases):
        minute[version] = sum(1 for v, d, _ in releases if d == date and v in minute)
    out = []
    for version, date, blocks in releases:
        out.append(f"{args.package} ({version}) unstable; urgency=medium")
        out.append("")
        for title, lines in blocks:
            body = change_lines(lines, "    " if title else "  ")
            if not body:
                continue
            if title:
                out.append(f"  * {markdown_inline(title)}:")
            out.extend(body)
            out.append("")
        while out[-1] == "":
            out.pop()
        out.append("")
        day = datetime.datetime.strptime(date, "%Y-%m-%d")
        # RFC 5322 dates, in English whatever the locale.
        weekday = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"][day.weekday()]
        month = ["Jan", "Feb", "Mar", "Apr", "May", "Jun",
                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"][day.month - 1]
        out.append(f" -- {args.maintainer}  {weekday}, {day.day:02d} {month} {day.year}"
                   f" 00:{minute[version]:02d}:00 +0000")
        out.append("")
    text = "\n".join(out[:-1]) + "\n"
    buffer = io.BytesIO()
    # No name and a zero time in the gzip header, so that the bytes depend
    # on the text alone.
    with gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=buffer, mtime=0) as z:
        z.write(text.encode("utf-8"))
    with open(args.output, "wb") as f:
        f.write(buffer.getvalue())


# What a statically linked program holds beyond the project's own code,
# as the lines of a Comment field.
STATIC_PARTS = """\
The programs in /usr/bin are linked statically: each also holds the parts
it uses of the GNU C Library (glibc), under the GNU Lesser General Public
License, version 2.1 or later (/usr/share/common-licenses/LGPL-2.1), and
of GCC's run-time libraries (libgcc, libstdc++), under the GNU General
Public License, version 3 or later (/usr/share/common-licenses/GPL-3),
with the GCC Runtime Library Exception, version 3.1, which allows them to
be linked into programs under any license. The package's Built-Using
field names the versions of their source packages; their copyright files
are /usr/share/doc/libc6/copyright and that of GCC's base package of the
version named there (/usr/share/doc/gcc-12-base/copyright for gcc-12),
which holds the exception's text.
"""


def debian_copyright(args):
    with open(args.license, encoding="utf-8") as f:
        lines = f.read().splitlines()
    notice = next((l for l in lines if l.startswith("Copyright")), None)
    if notice is None:
        sys.exit(f"{args.license}: no copyright line")
    holder = re.sub(r"^Copyright\s*(\(c\)\s*)?", "", notice)
    terms = lines[lines.index(notice) + 1:]
    while terms and not terms[0].strip():
        terms.pop(0)
    body = [" " + l if l.strip() else " ." for l in terms]
    out = [
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
        f"Upstream-Name: {args.name}",
        f"Upstream-Contact: {args.contact}",
    ]
    if args.static:
        out += ["Comment:"] + [" " + l for l in STATIC_PARTS.splitlines()]
    out += [
        "",
        "Files: *",
        f"Copyright: {holder}",
        "License: Expat",
        "Comment: The MIT license (SPDX-License-Identifier: MIT).",
        "",
        "License: Expat",
    ] + body
    with open(args.output, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(out) + "\n")


# The names beyond ASCII that the documents use, spelled out for the
# Windows forms, longest first, then single characters. Any other
# character is spelled out by its Unicode name.
SPELLED_OUT = [
    ("\u65e5\u672c", "nihon in kanji"),
    ("\u00e9", "e-acute"),
    ("\u20ac", "euro sign"),
    ("\u00b1", "+-"),
    ("\u2264", "<="),
    ("\u2265", ">="),
    ("\u2260", "!="),
    ("\u00d7", "x"),
    ("\u2022", "*"),
    ("\u2013", "-"),
    ("\u2014", "--"),
    ("\u2018", "'"),
    ("\u2019", "'"),
    ("\u201c", '"'),
    ("\u201d", '"'),
    ("\u2026", "..."),
    ("\u2192", "->"),
    ("\u00a0", " "),
]


def ascii_text(text):
    """The text in plain ASCII, each character beyond it spelled out."""
    for name, spelled in SPELLED_OUT:
        text = text.replace(name, spelled)
    return "".join(c if c.isascii() else f"<{unicodedata.name(c, hex(ord(c))).lower()}>"
                   for c in text)


def write_windows_text(text, output):
    """Writes text with CR LF line ends in plain ASCII, without a
    byte-order mark, so that Notepad, PowerShell and `type` in cmd show it
    alike under any code page."""
    text = ascii_text(text.replace("\r\n", "\n")).replace("\n", "\r\n")
    with open(output, "wb") as f:
        f.write(text.encode("ascii"))


def windows_text(args):
    with open(args.input, encoding="utf-8-sig") as f:
        write_windows_text(f.read(), args.output)


def dos_text(args):
    # Code page 437 is the one DOS's console has from the start; a character
    # it lacks becomes a question mark.
    # A byte-order mark, as the Windows forms have, is dropped.
    with open(args.input, encoding="utf-8-sig") as f:
        text = f.read().replace("\r\n", "\n").replace("\n", "\r\n")
    with open(args.output, "wb") as f:
        f.write(text.encode("cp437", errors="replace"))


# The manual pages' glyphs beyond ASCII, spelled out for the Windows form
# as groff formats the page, so that its lines keep their width.
MAN_ASCII_GLYPHS = """\
.char \\[bu] *
.char \\[<=] <=
.char \\[>=] >=
.char \\[+-] +-
.char \\[en] -
.char \\[em] --
.char \\['e] e-acute
.char \\[Eu] euro\\~sign
.char \\[lq] \\[dq]
.char \\[rq] \\[dq]
.char \\[oq] \\[aq]
.char \\[cq] \\[aq]
"""


def man_text(args):
    # Plain text without the overstrikes of bold and underline, and without
    # hyphenation, so that words can be searched for in any editor. In
    # UTF-8, for the DOS form to put in its code page; with --ascii, the
    # Windows form, the glyphs beyond ASCII spelled out as the page is
    # formatted (and any other one afterwards).
    with open(args.input, encoding="utf-8") as f:
        page = f.read()
    if args.ascii:
        page = MAN_ASCII_GLYPHS + page
    result = subprocess.run(
        [args.groff, "-t", "-man", "-Tutf8", "-P-cbou", "-rHY=0", "-ww", "-"],
        input=page, capture_output=True, text=True, encoding="utf-8")
    if result.returncode != 0 or result.stderr:
        sys.exit(f"{args.groff} on {args.input}: {result.stderr.strip() or result.returncode}")
    lines = [l.rstrip() for l in result.stdout.splitlines()]
    text = "\n".join(lines) + "\n"
    if args.ascii:
        write_windows_text(text, args.output)
    else:
        with open(args.output, "wb") as f:
            f.write(text.replace("\n", "\r\n").encode("utf-8"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("debian-changelog")
    p.add_argument("--package", required=True)
    p.add_argument("--version", required=True)
    p.add_argument("--maintainer", required=True)
    p.add_argument("changelog")
    p.add_argument("output")
    p.set_defaults(run=debian_changelog)
    p = sub.add_parser("debian-copyright")
    p.add_argument("--name", required=True)
    p.add_argument("--contact", required=True)
    p.add_argument("--static", action="store_true",
                   help="say what the statically linked programs hold")
    p.add_argument("license")
    p.add_argument("output")
    p.set_defaults(run=debian_copyright)
    p = sub.add_parser("windows-text")
    p.add_argument("input")
    p.add_argument("output")
    p.set_defaults(run=windows_text)
    p = sub.add_parser("dos-text")
    p.add_argument("input")
    p.add_argument("output")
    p.set_defaults(run=dos_text)
    p = sub.add_parser("man-text")
    p.add_argument("--groff", default="groff")
    p.add_argument("--ascii", action="store_true",
                   help="the Windows form: ASCII, the glyphs beyond it spelled out")
    p.add_argument("input")
    p.add_argument("output")
    p.set_defaults(run=man_text)
    args = parser.parse_args()
    args.run(args)


if __name__ == "__main__":
    main()
