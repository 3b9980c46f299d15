#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Windows ZIP archive from a built tree, checks that it holds
# exactly the three programs and their documents in one folder, in forms
# that Windows tools show right, and runs a program from the unpacked
# archive (through CONSOLE_IO_TEST_WRAPPER, wine here).
#
# usage: zip_test.sh CPACK BUILD_DIR VERSION DOS_LINE_ENDS SOURCE_DIR
#   DOS_LINE_ENDS is 1 or 0, as the build was configured.
set -uo pipefail

if [ "$#" -ne 5 ]; then
    echo "usage: $0 CPACK BUILD_DIR VERSION DOS_LINE_ENDS SOURCE_DIR" >&2
    exit 2
fi
cpack=$1 build=$2 version=$3 dos=$4 source=$5
folder=console-numbers-$version-win64

# shellcheck source=../package/checks.sh
. "$(dirname "$0")/../package/checks.sh"

# Step 1: the archive.
build_packages ZIP
archive=$scratch/out/$folder.zip
[ -f "$archive" ] || { echo "FAIL: no $folder.zip" >&2; ls "$scratch/out" >&2; exit 1; }

# Step 2: exactly these files, in one folder.
docs=(CHANGELOG.txt LICENSE.txt README.txt lowval.txt midval.txt partlist.txt)
expected=$(printf "$folder/%s\n" "${docs[@]}" lowval.exe midval.exe partlist.exe | LC_ALL=C sort)
listed=$(cd "$scratch" && cmake -E tar tf "$archive" | grep -v '/$' | LC_ALL=C sort)
[ "$listed" = "$expected" ] || fail "the archive holds
$listed
instead of
$expected"

mkdir "$scratch/unpacked"
(cd "$scratch/unpacked" && cmake -E tar xf "$archive")
bin=$scratch/unpacked/$folder

# Step 3: every document ends each line in carriage return and line feed,
# with no bare line feed or carriage return, and is plain ASCII or UTF-8
# that starts with the byte-order mark. A manual is the page as text, with
# no formatting codes left; the license is LICENSE's, the change log
# CHANGELOG.md's, word for word.
for doc in "${docs[@]}"; do
    f=$bin/$doc
    [ -f "$f" ] || continue # already reported in step 2
    python3 - "$f" <<'EOF' || fail "$doc is not text in Windows' form"
import sys
data = open(sys.argv[1], "rb").read()
body = data[3:] if data.startswith(b"\xef\xbb\xbf") else data
problems = []
if not data.endswith(b"\r\n"):
    problems.append("it does not end in CR LF")
if body.replace(b"\r\n", b"").count(b"\n") or body.replace(b"\r\n", b"").count(b"\r"):
    problems.append("a line ends without CR LF")
if body is data and not data.isascii():
    problems.append("it is beyond ASCII without a byte-order mark")
body.decode("utf-8")
if b"\x08" in body or b"\x1b" in body:
    problems.append("it holds overstrikes or escape sequences")
for p in problems:
    print(f"{sys.argv[1]}: {p}", file=sys.stderr)
sys.exit(1 if problems else 0)
EOF
done
plain() { sed '1s/^\xef\xbb\xbf//; s/\r$//' "$1"; }
[ "$(plain "$bin/LICENSE.txt")" = "$(cat "$source/LICENSE")" ] ||
    fail "LICENSE.txt is not LICENSE"
[ "$(plain "$bin/CHANGELOG.txt")" = "$(cat "$source/CHANGELOG.md")" ] ||
    fail "CHANGELOG.txt is not CHANGELOG.md"
for p in partlist midval lowval; do
    page=$(plain "$bin/$p.txt")
    upper=$(tr '[:lower:]' '[:upper:]' <<<"$p")
    [[ $page == "${upper}(1)"*"console-numbers $version"*"${upper}(1)" ]] ||
        fail "$p.txt is not the manual page of $p $version"
    [[ $page == *$'\nEXIT STATUS\n'* ]] || fail "$p.txt lacks the exit statuses"
done
readme=$(plain "$bin/README.txt")
[[ $readme == "console-numbers $version for Windows"* ]] ||
    fail "README.txt does not name the version: $(head -n 1 <<<"$readme")"
for needed in partlist.txt midval.txt lowval.txt LICENSE.txt 'code page 437' PowerShell; do
    [[ $readme == *"$needed"* ]] || fail "README.txt does not mention $needed"
done

# Step 4: the programs from the archive work, with the build's line ends.
expect_run "$bin/partlist.exe" $'6 3\n' $'1 1 4 \n1 2 3 \n2 2 2 \n' "" 0
expect_run "$bin/lowval.exe" $'3 -2 0' $'Minimum value is -2\n' "" 0

end_checks "the archive holds the three programs and their documents"
