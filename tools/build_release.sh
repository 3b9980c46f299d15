#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds what a release publishes from the source tree the script lies in
# (a clean checkout of the release's tag, or its unpacked source archive):
# both Debian packages, the Windows ZIP archive and the DOS ZIP archive,
# each a Release build of what is shipped, with no tests. Copies them into
# OUTPUT_DIR and writes there SHA256SUMS, the hashes of every file the
# folder then holds (the source archive too, when it was put there first).
#
# usage: SOURCE_DATE_EPOCH=SECONDS tools/build_release.sh [--available] OUTPUT_DIR
#   SOURCE_DATE_EPOCH is the time of the release's commit (git log -1
#   --format=%ct vX.Y.Z); the packages take their files' times from it.
#   Each build uses CMake's default generator, or CMAKE_GENERATOR; the
#   bytes do not depend on it. Without a cross compiler (mingw-w64's
#   x86_64-w64-mingw32-g++-posix for Windows, i686-linux-gnu-g++ for DOS)
#   the script fails, unless --available lets it build what the machine
#   can. The builds are in build/publish/ of the tree.
set -euo pipefail

available=0
if [ "${1:-}" = --available ]; then
    available=1
    shift
fi
if [ "$#" -ne 1 ] || [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    echo "usage: SOURCE_DATE_EPOCH=SECONDS $0 [--available] OUTPUT_DIR" >&2
    exit 2
fi
src=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)
build=$src/build/publish
export SOURCE_DATE_EPOCH
# A ZIP archive stores its members' times in local time: the release's
# are in UTC.
export TZ=UTC

# Whether the cross compiler $1 for $2 is there; fails without it unless
# --available was given.
have() {
    if command -v "$1" >/dev/null; then return 0; fi
    if [ "$available" = 1 ]; then
        echo "note: no $1, so no $2 archive" >&2
        return 1
    fi
    echo "$0: no $1, which the $2 archive needs" >&2
    exit 1
}

# The Debian packages.
cmake -S "$src" -B "$build/linux" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build "$build/linux"
(cd "$build/linux" && cpack -G DEB -B "$build/linux-packages")
cp "$build/linux-packages"/*.deb "$out/"

# The Windows archive.
if have x86_64-w64-mingw32-g++-posix Windows; then
    cmake -S "$src" -B "$build/windows" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$src/cmake/x86_64-w64-mingw32.cmake" -DBUILD_TESTING=OFF
    cmake --build "$build/windows"
    (cd "$build/windows" && cpack -G ZIP -B "$build/windows-packages")
    cp "$build/windows-packages"/*.zip "$out/"
fi

# The DOS archive, which the build packs as it builds.
if have i686-linux-gnu-g++ DOS; then
    cmake -S "$src" -B "$build/dos" -DCMAKE_BUILD_TYPE=MinSizeRel \
        -DCMAKE_TOOLCHAIN_FILE="$src/cmake/i386-msdos.cmake" -DBUILD_TESTING=OFF
    cmake --build "$build/dos"
    cp "$build/dos"/*-dos.zip "$out/"
fi

rm -f "$out/SHA256SUMS"
sums=$(cd "$out" && find . -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C sort | xargs sha256sum --)
printf '%s\n' "$sums" >"$out/SHA256SUMS"
echo "the release's files and their hashes, in $out/SHA256SUMS:"
cat "$out/SHA256SUMS"
