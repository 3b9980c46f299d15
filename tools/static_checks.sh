#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Static checks of the library and the programs (console_io/,
# command_line/, partlist/, midval/, lowval/; the tests are not checked):
# clang-tidy with the checks of .clang-tidy, then cppcheck. Exits 1 when either finds anything.
#
# Usage: tools/static_checks.sh [BUILD_DIR]
#
# Both tools read the compile commands of a host build, so that they see
# every file with the flags and definitions it is built with. BUILD_DIR
# (by default build/checks) may be any configured host build of the
# project; a directory without compile_commands.json is configured first,
# without the tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/checks}")
cd "$root"

if [ ! -f "$build/compile_commands.json" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DBUILD_TESTING=OFF >/dev/null
fi

# The sources of the library and the programs that the build compiles.
mapfile -t sources < <(python3 - "$build/compile_commands.json" "$root" <<'PY'
import json, os, sys
root = sys.argv[2]
for entry in json.load(open(sys.argv[1])):
    path = os.path.relpath(os.path.join(entry["directory"], entry["file"]), root)
    if path.split(os.sep)[0] in ("console_io", "command_line", "partlist", "midval", "lowval"):
        print(path)
PY
)
if [ "${#sources[@]}" -eq 0 ]; then
    echo "static_checks: no sources of the library or the programs in $build" >&2
    exit 1
fi
jobs=$(nproc)
status=0

echo "clang-tidy: ${#sources[@]} files"
# The checks and the header filter come from .clang-tidy, which makes every
# finding an error. A finding in a header shows once, not once per file
# that includes it; the tools' tallies ("N warnings generated") are dropped.
tidy_log=$(mktemp)
trap 'rm -f "$tidy_log"' EXIT
if ! printf '%s\n' "${sources[@]}" |
    xargs -P "$jobs" -n 1 clang-tidy -p "$build" --quiet >"$tidy_log" 2>&1; then
    status=1
fi
python3 - "$tidy_log" <<'PY'
import re, sys
finding = re.compile(r"^\S+:\d+:\d+: (warning|error): ")
tally = re.compile(r"^(\d+ (warnings?|errors?)( and \d+ errors?)? generated\.|Error while processing .*|Suppressed \d+ warnings.*|Use -header-filter=.*)$")
seen, block = set(), []
def flush():
    key = "\n".join(block)
    if block and key not in seen:
        seen.add(key)
        print(key)
for line in open(sys.argv[1]):
    line = line.rstrip("\n")
    if tally.match(line):
        continue
    if finding.match(line):
        flush()
        block = []
    block.append(line)
flush()
PY

echo "cppcheck: ${#sources[@]} files"
filters=()
for s in "${sources[@]}"; do filters+=("--file-filter=$s"); done
# cppcheck 2.10 matches the filters only when the project's path is relative.
if ! cppcheck --project="$(realpath --relative-to="$root" "$build")/compile_commands.json" \
    "${filters[@]}" \
    --enable=warning,performance,portability --library=posix \
    --inline-suppr --suppressions-list=tools/cppcheck_suppressions.txt \
    --error-exitcode=1 --quiet -j "$jobs"; then
    status=1
fi

if [ "$status" -eq 0 ]; then echo "static checks: clean"; else echo "static checks: findings above"; fi
exit "$status"
