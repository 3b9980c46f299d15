#!/usr/bin/env bash
# Builds the Windows ZIP archive from a built tree, checks that it holds
# exactly the three programs, the read-me and the change log in one folder,
# and runs a program from the unpacked archive under wine.
#
# usage: zip_test.sh CPACK BUILD_DIR VERSION WINE DOS_LINE_ENDS
#   DOS_LINE_ENDS is 1 or 0, as the build was configured.
set -uo pipefail

if [ "$#" -ne 5 ]; then
    echo "usage: $0 CPACK BUILD_DIR VERSION WINE DOS_LINE_ENDS" >&2
    exit 2
fi
cpack=$1 build=$2 version=$3 wine=$4 dos=$5
folder=console-numbers-$version-win64

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Step 1: the archive, built into the scratch directory so that the build
# tree stays as it was.
if ! "$cpack" -G ZIP --config "$build/CPackConfig.cmake" -B "$scratch/out" \
        >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log" >&2
    echo "FAIL: cpack could not build the archive" >&2
    exit 1
fi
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

# Step 3: a program from the archive works, with the build's line ends.
mkdir "$scratch/unpacked"
(cd "$scratch/unpacked" && cmake -E tar xf "$archive")
got=$(printf '6 3\n' | "$wine" "$scratch/unpacked/$folder/partlist.exe" | od -An -c | tr -s ' ')
end='\n'
[ "$dos" = 1 ] && end='\r\n'
want=$(printf "1 1 4 $end""1 2 3 $end""2 2 2 $end" | od -An -c | tr -s ' ')
[ "$got" = "$want" ] || fail "partlist.exe from the archive wrote $got instead of $want"

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "the archive holds the three programs, the read-me and the change log"
