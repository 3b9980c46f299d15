#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The DOS archive: the programs as built, the read-me, the change log and
the license in code page 437 with DOS's line ends, every name one that DOS
can hold, and nothing else.

    zip_test.py ARCHIVE README CHANGELOG LICENSE PROGRAM...
"""
import os
import re
import sys
import zipfile


def main(argv):
    archive, readme, changelog, license_text = argv[1:5]
    programs = argv[5:]
    failures = []
    with zipfile.ZipFile(archive) as z:
        names = z.namelist()
        expected = {"README.TXT": readme, "CHANGES.TXT": changelog,
                    "LICENSE.TXT": license_text}
        expected.update({os.path.basename(p): p for p in programs})
        if sorted(names) != sorted(expected):
            failures.append(f"the archive holds {sorted(names)}, expected {sorted(expected)}")
        for name in names:
            if not re.fullmatch(r"[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?", name):
                failures.append(f"{name} is not a DOS name")
        for name, source in expected.items():
            if name not in names:
                continue
            with open(source, "rb") as f:
                original = f.read()
            packed = z.read(name)
            if name.endswith(".TXT"):
                if re.search(rb"(?<!\r)\n", packed):
                    failures.append(f"{name} has a line feed without a carriage return")
                dos_form = original.decode("utf-8").encode("cp437", errors="replace")
                if packed.replace(b"\r\n", b"\n") != dos_form:
                    failures.append(f"{name} is not {source} in code page 437 with DOS line ends")
            elif packed != original:
                failures.append(f"{name} is not the program as built")
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
