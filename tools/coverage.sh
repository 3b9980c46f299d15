#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Measures how much of the library and the programs (console_io/,
# command_line/, partlist/, midval/, lowval/) the test suite runs: clang's
# source-based coverage of lines, branches and functions, over every
# process of the suite. It reports; it sets no bar and fails on no figure.
#
# Usage: tools/coverage.sh [BUILD_DIR]
#
# BUILD_DIR (by default build/coverage) gets a build like the test
# preset's, with clang++, assertions off (with them on, clang counts the
# line after each assert as never run) and the coverage counters. The
# counters live in the profile file itself as the process runs (continuous
# mode), so that a process ended by a signal or by the fault report, which
# skips the normal end, still counts. The file's name is built into each
# program and test, one per process id, so that every process writes its
# own, also one started with an empty environment (env -i), which
# LLVM_PROFILE_FILE could not reach. The suite runs with ctest, 4 tests at
# a time or CTEST_PARALLEL_LEVEL; failed tests are listed, and the figures
# follow all the same: a table per file, then the totals. The annotated
# sources are written as HTML to BUILD_DIR/html.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/coverage}")
profiles=$build/profiles
cd "$root"

# Debian names LLVM's tools after their version, beside clang's own.
tool() {
    local version
    version=$(clang++ -dumpversion | cut -d. -f1)
    command -v "$1-$version" || command -v "$1" ||
        { echo "coverage: no $1 for clang $version" >&2; exit 1; }
}
profdata=$(tool llvm-profdata)
cov=$(tool llvm-cov)

# %c: continuous mode, which on Linux needs the counters reached through
# a bias that the runtime relocates into the mapped file.
counters="-fprofile-instr-generate=$profiles/%c%p.profraw -fcoverage-mapping"
counters+=" -mllvm -runtime-counter-relocation -Wno-unused-command-line-argument"
# The profile file opened before anything else, above the standard
# descriptors (see coverage_start.cpp).
mkdir -p "$build"
clang++ -O2 -c "$root/tools/coverage_start.cpp" -o "$build/coverage_start.o"
cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
    -DCMAKE_CXX_FLAGS="$counters" \
    -DCMAKE_EXE_LINKER_FLAGS="$build/coverage_start.o" \
    -DBUILD_TESTING=ON >/dev/null
cmake --build "$build"

unset LLVM_PROFILE_FILE
rm -rf "$profiles"
mkdir -p "$profiles"
suite=0
ctest --test-dir "$build" -j "${CTEST_PARALLEL_LEVEL:-4}" || suite=$?

find "$profiles" -name '*.profraw' >"$build/profiles.txt"
echo "coverage: $(wc -l <"$build/profiles.txt") processes wrote profiles"
# A profile that a process left unfinished (killed while its runtime set
# the file up) is named and left out.
"$profdata" merge -sparse -failure-mode=all -f "$build/profiles.txt" -o "$build/suite.profdata"

# Every program and test that the build linked with the counters: the
# coverage of a source is what all of them ran of it. llvm-cov warns of
# "functions with mismatched data": the empty records that a unit keeps of
# an inline function it did not use, which give way to the records of the
# units that did.
mapfile -t binaries < <(find "$build" \( -path "$build/profiles" -o -name CMakeFiles \) -prune \
    -o -type f -perm -u+x -exec sh -c 'grep -q __llvm_covmap "$1"' sh {} \; -print | sort)
objects=("${binaries[0]}")
for b in "${binaries[@]:1}"; do objects+=(-object "$b"); done
sources=(console_io command_line partlist midval lowval)
sources=("${sources[@]/#/$root/}")

"$cov" show "${objects[@]}" -instr-profile "$build/suite.profdata" -format=html \
    -show-branches=count -output-dir "$build/html" "${sources[@]}"
"$cov" report "${objects[@]}" -instr-profile "$build/suite.profdata" "${sources[@]}" |
    sed "s|$root/||"
"$cov" export "${objects[@]}" -instr-profile "$build/suite.profdata" -summary-only \
    "${sources[@]}" >"$build/summary.json"
python3 - "$build/summary.json" <<'PY'
import json, sys
totals = json.load(open(sys.argv[1]))["data"][0]["totals"]
for kind in ("lines", "branches", "functions"):
    t = totals[kind]
    print(f"{kind}: {t['percent']:.1f} % ({t['covered']} of {t['count']})")
PY
if [ "$suite" -ne 0 ]; then
    echo "coverage: the suite had failures (ctest status $suite); see above"
fi
