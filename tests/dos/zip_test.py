#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The DOS archive: the programs as built, the read-me and the change log
with DOS's line ends, every name one that DOS can hold, and nothing else.

    zip_test.py ARCHIVE README CHANGELOG PROGRAM...
"""
import os
import re
import sys
import zipfile


def main(argv):
    archive, readme, changelog = argv[1:4]
    programs = argv[4:]
    failures = []
    with zipfile.ZipFile(archive) as z:
        names = z.namelist()
        expected = {"README.TXT": readme, "CHANGES.TXT": changelog}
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
                if packed.replace(b"\r\n", b"\n") != original:
                    failures.append(f"{name} is not {source} with DOS line ends")
            elif packed != original:
                failures.append(f"{name} is not the program as built")
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
