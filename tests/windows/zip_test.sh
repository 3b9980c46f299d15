#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Windows ZIP archive from a built tree, checks that it holds
# exactly the three programs, the read-me and the change log in one folder,
# and runs a program from the unpacked archive (through
# CONSOLE_IO_TEST_WRAPPER, wine here).
#
# usage: zip_test.sh CPACK BUILD_DIR VERSION DOS_LINE_ENDS
#   DOS_LINE_ENDS is 1 or 0, as the build was configured.
set -uo pipefail

if [ "$#" -ne 4 ]; then
    echo "usage: $0 CPACK BUILD_DIR VERSION DOS_LINE_ENDS" >&2
    exit 2
fi
cpack=$1 build=$2 version=$3 dos=$4
folder=console-numbers-$version-win64

# shellcheck source=../package/checks.sh
. "$(dirname "$0")/../package/checks.sh"

# Step 1: the archive.
build_packages ZIP
archive=$scratch/out/$folder.zip
[ -f "$archive" ] || { echo "FAIL: no $folder.zip" >&2; ls "$scratch/out" >&2; exit 1; }

# Step 2: exactly these files, in one folder.
expected=$(printf '%s\n' "$folder/CHANGELOG.md" "$folder/README.md" "$folder/lowval.exe" \
    "$folder/midval.exe" "$folder/partlist.exe")
listed=$(cd "$scratch" && cmake -E tar tf "$archive" | grep -v '/$' | LC_ALL=C sort)
[ "$listed" = "$expected" ] || fail "the archive holds
$listed
instead of
$expected"

# Step 3: the programs from the archive work, with the build's line ends.
mkdir "$scratch/unpacked"
(cd "$scratch/unpacked" && cmake -E tar xf "$archive")
bin=$scratch/unpacked/$folder
expect_run "$bin/partlist.exe" $'6 3\n' $'1 1 4 \n1 2 3 \n2 2 2 \n' "" 0
expect_run "$bin/lowval.exe" $'3 -2 0' $'Minimum value is -2\n' "" 0

end_checks "the archive holds the three programs, the read-me and the change log"
