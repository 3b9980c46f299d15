#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the example program of examples/ as an outside project would,
# against an installed copy of the library: with g++ through CMake's
# find_package, and with clang++ through pkg-config. Runs both on fixed
# input and compares their exact output and status.
#
# usage: example_test.sh SOURCE_DIR DOS_LINE_ENDS BUILD_DIR
#        example_test.sh SOURCE_DIR DOS_LINE_ENDS --prefix PREFIX
#   The first form installs the component `development` of the built tree
#   BUILD_DIR alone into a scratch prefix; the second uses the copy
#   installed under PREFIX. DOS_LINE_ENDS is 1 or 0, as the library was
#   built.
# Exits 77, which CTest reads as skipped, where g++, clang++ or pkg-config
# is missing.
set -uo pipefail

if [ "$#" -ne 3 ] && { [ "$#" -ne 4 ] || [ "$3" != --prefix ]; }; then
    echo "usage: $0 SOURCE_DIR DOS_LINE_ENDS BUILD_DIR | SOURCE_DIR DOS_LINE_ENDS --prefix PREFIX" >&2
    exit 2
fi
source=$1 dos=$2
for tool in g++ clang++ pkg-config; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is not installed: the example cannot be built both ways"
        exit 77
    fi
done

# shellcheck source=checks.sh
. "$(dirname "$0")/checks.sh"

# Step 1: the installed copy. The development files alone hold no program.
if [ "$#" -eq 4 ]; then
    prefix=$4
else
    prefix=$scratch/prefix
    if ! cmake --install "$3" --prefix "$prefix" --component development \
            >"$scratch/install.log" 2>&1; then
        cat "$scratch/install.log" >&2
        echo "FAIL: the development files could not be installed" >&2
        exit 1
    fi
    [ ! -e "$prefix/bin" ] || fail "the development files came with programs: $(ls "$prefix/bin")"
fi

# Step 2: each installed header stands on its own in C++17, with both
# compilers and every warning on.
headers=$(cd "$prefix/include" && find console_io -name '*.h' | sort)
[ -n "$headers" ] || fail "no headers under $prefix/include/console_io"
for h in $headers; do
    for cxx in g++ clang++; do
        printf '#include <%s>\n' "$h" |
            "$cxx" -std=c++17 -Wall -Wextra -Wpedantic -Werror -fsyntax-only \
                -I"$prefix/include" -x c++ - 2>"$scratch/header.log" ||
            fail "$h does not compile on its own with $cxx: $(cat "$scratch/header.log")"
    done
done

# Step 3: g++ through find_package, the way the example's CMakeLists.txt
# is written for.
generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
if ! cmake -S "$source/examples" -B "$scratch/cmake" "${generator[@]}" \
        -DCMAKE_CXX_COMPILER=g++ -DCMAKE_PREFIX_PATH="$prefix" >"$scratch/cmake.log" 2>&1 ||
        ! cmake --build "$scratch/cmake" >>"$scratch/cmake.log" 2>&1; then
    cat "$scratch/cmake.log" >&2
    fail "the example did not build with g++ through find_package"
fi

# Step 4: clang++ through pkg-config. The library comes after the source
# that uses it, as a static library must. A package's copy, unpacked
# elsewhere than the prefix it names, is pointed at where it lies.
moved=()
if [ "$#" -eq 4 ]; then moved=(--define-variable=prefix="$prefix"); fi
pc=$(find "$prefix" -name console_io.pc -path '*/pkgconfig/*' | head -n 1)
if [ -z "$pc" ]; then
    fail "no console_io.pc under $prefix"
elif ! flags=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config "${moved[@]}" --cflags --libs console_io) ||
        ! clang++ -std=c++17 -Wall -Wextra -Wpedantic -Werror "$source/examples/echo_numbers.cpp" \
            $flags -o "$scratch/clang_echo_numbers" 2>"$scratch/clang.log"; then
    cat "$scratch/clang.log" >&2
    fail "the example did not build with clang++ through pkg-config"
fi

# Step 5: both programs read and print as partlist, midval and lowval do,
# and refuse as they do.
refusal='echo_numbers: expected an integer and a real number: a real number needs a digit before or after its point (at "x")'
for bin in "$scratch/cmake/echo_numbers" "$scratch/clang_echo_numbers"; do
    [ -x "$bin" ] || continue # its build failure is already reported
    expect_run "$bin" '0x7 25e-8' $'7 2.5e-07\n' '' 0
    expect_run "$bin" $'-32768\n0.0001\n' $'-32768 1e-04\n' '' 0
    expect_run "$bin" '0x7 x' '' "$refusal" 1
done

end_checks "the example builds against $prefix with g++ and clang++ and prints as the programs do"
