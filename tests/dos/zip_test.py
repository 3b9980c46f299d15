#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The DOS archive: the programs as built, the read-me for DOS users, the
manual pages as text, the change log and the license, the texts in code
page 437 with DOS's line ends, every name one that DOS can hold, and
nothing else.

    zip_test.py ARCHIVE VERSION CHANGELOG LICENSE PROGRAM...
"""
import os
import re
import sys
import zipfile


def dos_form(path):
    with open(path, encoding="utf-8") as f:
        return f.read().replace("\n", "\r\n").encode("cp437", errors="replace")


def main(argv):
    archive, version, changelog, license_text = argv[1:5]
    programs = {os.path.basename(p): p for p in argv[5:]}
    manuals = [name.replace(".COM", ".TXT") for name in programs]
    texts = ["README.TXT", "CHANGES.TXT", "LICENSE.TXT"] + manuals
    failures = []
    with zipfile.ZipFile(archive) as z:
        names = z.namelist()
        if sorted(names) != sorted(list(programs) + texts):
            failures.append(f"the archive holds {sorted(names)}, expected "
                            f"{sorted(list(programs) + texts)}")
        for name in names:
            if not re.fullmatch(r"[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?", name):
                failures.append(f"{name} is not a DOS name")
        present = set(names)
        for name, path in programs.items():
            with open(path, "rb") as f:
                if name in present and z.read(name) != f.read():
                    failures.append(f"{name} is not the program as built")
        for name in (t for t in texts if t in present):
            packed = z.read(name)
            if re.search(rb"(?<!\r)\n", packed) or re.search(rb"\r(?!\n)", packed):
                failures.append(f"{name} has a line end that is not carriage return and line feed")
            if packed.startswith(b"\xef\xbb\xbf") or re.search(rb"[\xc2-\xf4][\x80-\xbf]", packed):
                failures.append(f"{name} looks like UTF-8, not code page 437")
        checks = {
            "CHANGES.TXT": lambda t: t == dos_form(changelog),
            "LICENSE.TXT": lambda t: t == dos_form(license_text),
            "README.TXT": lambda t: t.startswith(
                f"console-numbers {version} for MS-DOS\r\n".encode()),
        }
        for manual in manuals:
            program = manual[:-4].encode()
            checks[manual] = lambda t, p=program: t.startswith(p + b"(1)") and b"NAME" in t
        for name, check in checks.items():
            if name in present and not check(z.read(name)):
                failures.append(f"{name} does not hold what it should")
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
