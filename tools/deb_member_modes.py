#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Gives each member of Debian packages (.deb files, ar archives of
debian-binary, control.tar.* and data.tar.*) the mode 0644, as dpkg-deb
writes them.

cpack gives the members the modes of the files it wrote them from, which
follow the umask of the one who builds; with this, the packages' bytes do
not depend on it.

usage: deb_member_modes.py PACKAGE.deb...
"""

import sys

MAGIC = b"!<arch>\n"
HEADER = 60  # name 16, time 12, owner 6, group 6, mode 8, size 10, end 2


def normalise(path):
    with open(path, "rb") as f:
        data = bytearray(f.read())
    if not data.startswith(MAGIC):
        sys.exit(f"{path}: not an ar archive")
    at = len(MAGIC)
    while at < len(data):
        header = data[at:at + HEADER]
        if len(header) < HEADER or header[58:60] != b"`\n":
            sys.exit(f"{path}: a member's header at byte {at} is cut short or malformed")
        size = int(header[48:58].decode("ascii"))
        data[at + 40:at + 48] = b"100644  "
        # Each member starts on an even byte.
        at += HEADER + size + (size & 1)
    with open(path, "wb") as f:
        f.write(data)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    for path in sys.argv[1:]:
        normalise(path)


if __name__ == "__main__":
    main()
