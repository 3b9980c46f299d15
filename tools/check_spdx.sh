#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a tracked source or build file does not open with the
# project's license identifier, in its language's comment form, on its
# first line (its second, after a #! line). Run by ctest as spdx_headers,
# so that a new file without it is caught with the other tests.
#
#   tools/check_spdx.sh [SOURCE_DIR]
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"

id='SPDX-License-Identifier: MIT'

# The tracked files of a checkout; a tree unpacked from an archive has no
# index, so there every file outside the build folders counts.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    files=$(git ls-files)
else
    files=$(find . -path ./build -prune -o -path './build-*' -prune -o \
        -path ./.git -prune -o -type f -print | sed 's|^\./||')
fi

# The lines that open the license in each kind of file, or nothing for a
# file that takes no comment or is not source (documents, data, JSON).
expected() {
    local f=$1 base=${1##*/}
    case $base in
        *.c|*.cpp|*.cc|*.h|*.hpp|*.S)
            printf '%s\n' "// $id" "/* $id */" ;;
        *.ld|*.lds)
            printf '%s\n' "/* $id */" ;;
        CMakeLists.txt|*.cmake|*.cmake.in|*.pc.in|*.sh|*.py|*.ps1|*.yml|*.yaml|\
        .clang-format|.clang-tidy|cppcheck_suppressions.txt)
            printf '%s\n' "# $id" ;;
        *.bat|*.cmd)
            printf '%s\n' "@rem $id" "rem $id" "REM $id" ":: $id" ;;
        *.asm|*.inc)
            printf '%s\n' "; $id" ;;
        *.[1-9])
            case $f in man/*) printf '%s\n' ".\\\" $id" ;; esac ;;
        *)
            # A script without an extension says what it is in its #! line.
            if [ -f "$f" ] && [ "$(head -c 2 "$f" | tr -d '\000')" = '#!' ]; then
                printf '%s\n' "# $id"
            fi ;;
    esac
}

missing=0
while IFS= read -r f; do
    [ -f "$f" ] || continue
    want=$(expected "$f")
    [ -n "$want" ] || continue
    line=$(head -n 1 "$f")
    case $line in '#!'*) line=$(sed -n 2p "$f") ;; esac
    line=${line%$'\r'}
    if ! grep -qxF -- "$line" <<<"$want"; then
        printf '%s: the first line is not "%s"\n' "$f" "$(head -n 1 <<<"$want")"
        missing=1
    fi
done <<<"$files"
exit "$missing"
