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

# Step 3: every document is plain ASCII without a byte-order mark, so that
# Notepad, PowerShell and `type` under any code page show it alike, and
# ends each line in carriage return and line feed, with no bare line feed
# or carriage return. A manual is the page as text, with no formatting
# codes left; the license is LICENSE's word for word, and the change log
# CHANGELOG.md's, line for line, but for the names beyond ASCII spelled
# out.
for doc in "${docs[@]}"; do
    f=$bin/$doc
    [ -f "$f" ] || continue # already reported in step 2
    python3 - "$f" <<'EOF' || fail "$doc is not text in Windows' form"
import sys
data = open(sys.argv[1], "rb").read()
problems = []
if not data.endswith(b"\r\n"):
    problems.append("it does not end in CR LF")
if data.replace(b"\r\n", b"").count(b"\n") or data.replace(b"\r\n", b"").count(b"\r"):
    problems.append("a line ends without CR LF")
if not data.isascii():
    problems.append(f"it is beyond ASCII from byte {next(i for i, b in enumerate(data) if b > 127)} on")
if b"\x08" in data or b"\x1b" in data:
    problems.append("it holds overstrikes or escape sequences")
for p in problems:
    print(f"{sys.argv[1]}: {p}", file=sys.stderr)
sys.exit(1 if problems else 0)
EOF
done
plain() { sed 's/\r$//' "$1"; }
[ "$(plain "$bin/LICENSE.txt")" = "$(cat "$source/LICENSE")" ] ||
    fail "LICENSE.txt is not LICENSE"
python3 - "$bin/CHANGELOG.txt" "$source/CHANGELOG.md" <<'EOF' || fail "CHANGELOG.txt is not CHANGELOG.md"
import sys
txt = open(sys.argv[1], "rb").read().decode("ascii", "replace").split("\r\n")
md = open(sys.argv[2], encoding="utf-8").read().split("\n")
if len(txt) != len(md):
    sys.exit(f"{len(txt)} lines against {len(md)}")
for n, (t, m) in enumerate(zip(txt, md), 1):
    if m.isascii() and t != m:
        sys.exit(f"line {n} is {t!r}, not {m!r}")
EOF
readme=$(plain "$bin/README.txt")
[[ $readme == "console-numbers $version for Windows"* ]] ||
    fail "README.txt does not name the version: $(head -n 1 <<<"$readme")"
for needed in partlist.txt midval.txt lowval.txt LICENSE.txt 'code page 437' PowerShell \
        "$folder" 'set PATH=%PATH%;'; do
    [[ $readme == *"$needed"* ]] || fail "README.txt does not mention $needed"
done

# Step 4: at a console in code page 437, `type` writes each document's
# bytes as they are, and in that code page each of them is the character
# it is in ASCII.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
for doc in "${docs[@]}"; do
    [ -f "$bin/$doc" ] || continue # already reported in step 2
    ${CONSOLE_IO_TEST_WRAPPER:-} cmd /c "chcp 437 >nul & type $(windows_path "$bin/$doc")" \
        >"$scratch/typed" 2>"$scratch/typed.err" </dev/null
    cmp -s "$scratch/typed" "$bin/$doc" ||
        fail "type at code page 437 shows $doc otherwise: $(cmp "$scratch/typed" "$bin/$doc" 2>&1; cat "$scratch/typed.err")"
done

# Step 5: each program's version resource names the program, the version
# and the license, in the UTF-16 strings that Explorer shows.
for p in partlist midval lowval; do
    [ -f "$bin/$p.exe" ] || continue # already reported in step 2
    python3 - "$bin/$p.exe" "$p" "$version" <<'EOF' || fail "$p.exe has no version resource for $version"
import sys
data = open(sys.argv[1], "rb").read()
name, version = sys.argv[2], sys.argv[3]
def value(key):
    at = data.find((key + "\0").encode("utf-16-le"))
    if at < 0:
        return None
    at += len(key) * 2 + 2
    at += at % 4  # each value starts on a 32-bit boundary
    end = data.find(b"\0\0", at)
    while end % 2:
        end = data.find(b"\0\0", end + 1)
    return data[at:end].decode("utf-16-le")
found = {k: value(k) for k in ("FileVersion", "ProductVersion", "OriginalFilename", "ProductName",
                               "LegalCopyright")}
expected = {"FileVersion": version, "ProductVersion": version, "OriginalFilename": name + ".exe",
            "ProductName": "console-numbers"}
wrong = [f"{k} is {found[k]!r}" for k, v in expected.items() if found[k] != v]
if "MIT license" not in (found["LegalCopyright"] or ""):
    wrong.append(f"LegalCopyright is {found['LegalCopyright']!r}")
for w in wrong:
    print(f"{sys.argv[1]}: {w}", file=sys.stderr)
sys.exit(1 if wrong else 0)
EOF
done

# Step 6: the programs from the archive work, with the build's line ends.
expect_run "$bin/partlist.exe" $'6 3\n' $'1 1 4 \n1 2 3 \n2 2 2 \n' "" 0
expect_run "$bin/lowval.exe" $'3 -2 0' $'Minimum value is -2\n' "" 0

end_checks "the archive holds the three programs and their documents"
