#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds one commit twice, from two clones in different temporary folders
# one after the other, as a distribution would (SOURCE_DATE_EPOCH set to the
# commit's time), and compares what is shipped: the programs, the library,
# the Debian packages and, where the cross compilers are installed, the
# Windows programs and ZIP archive and the DOS programs and ZIP archive.
# Any difference fails, with the differing files named, and leaves both
# builds in place for a closer look.
#
# usage: tools/check_reproducible.sh [COMMIT]
#   COMMIT defaults to HEAD of the checkout the script lies in. Only what is
#   packaged is built (no tests), so that the check stays short.
#   CMAKE_BUILD_PARALLEL_LEVEL sets each build's jobs, as for any build.
set -euo pipefail

repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
commit=$(git -C "$repo" rev-parse --verify "${1:-HEAD}^{commit}")
SOURCE_DATE_EPOCH=$(git -C "$repo" log -1 --format=%ct "$commit")
export SOURCE_DATE_EPOCH
# A ZIP archive stores its members' times in local time: one zone for
# both builds, and the one a release is made in.
export TZ=UTC
windows=0 dos=0
if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then windows=1; fi
if command -v i686-linux-gnu-g++ >/dev/null; then dos=1; fi

work=$(mktemp -d "${TMPDIR:-/tmp}/reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Builds the commit in a fresh clone under folder $1 and lists the hashes
# of what it ships in $1.sha256, by names relative to the build.
build_once() {
    local dir=$1 src=$1/console-numbers
    git clone --quiet --no-hardlinks "$repo" "$src"
    git -C "$src" -c advice.detachedHead=false checkout --quiet "$commit"
    cmake -S "$src" -B "$src/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DBUILD_TESTING=OFF >"$dir.log"
    cmake --build "$src/build/release" >>"$dir.log"
    (cd "$src/build/release" && cpack -G DEB -B "$dir/out" >>"$dir.log")
    # The library as it is installed: the build tree's archive also holds
    # the link-time objects for the programs, which are not shipped.
    DESTDIR=$src/installed cmake --install "$src/build/release" --prefix /usr \
        --component development >>"$dir.log"
    local shipped=(build/release/partlist/partlist build/release/midval/midval
        build/release/lowval/lowval)
    shipped+=("$(cd "$src" && find installed -name libconsole_io.a)")
    if [ "$windows" = 1 ]; then
        cmake -S "$src" -B "$src/build/windows" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_TOOLCHAIN_FILE="$src/cmake/x86_64-w64-mingw32.cmake" \
            -DBUILD_TESTING=OFF >>"$dir.log"
        cmake --build "$src/build/windows" >>"$dir.log"
        (cd "$src/build/windows" && cpack -G ZIP -B "$dir/out" >>"$dir.log")
        shipped+=(build/windows/partlist/partlist.exe build/windows/midval/midval.exe
            build/windows/lowval/lowval.exe)
    fi
    # The DOS build packs its archive as it builds, in its own build type.
    if [ "$dos" = 1 ] && [ -f "$src/cmake/i386-msdos.cmake" ]; then
        cmake -S "$src" -B "$src/build/dos" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
            -DCMAKE_TOOLCHAIN_FILE="$src/cmake/i386-msdos.cmake" \
            -DBUILD_TESTING=OFF >>"$dir.log"
        cmake --build "$src/build/dos" >>"$dir.log"
        shipped+=($(cd "$src" && ls build/dos/*/*.COM build/dos/*-dos.zip | grep -v /dos-zip/))
    fi
    (cd "$src" && sha256sum "${shipped[@]}") >"$dir.sha256"
    (cd "$dir/out" && sha256sum -- *.deb *.zip 2>/dev/null) >>"$dir.sha256" || true
}

echo "building $commit twice, SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH"
build_once "$work/first"
# A later second, so that anything taken from the clock would differ.
sleep 1
build_once "$work/second"

if cmp -s "$work/first.sha256" "$work/second.sha256"; then
    cat "$work/first.sha256"
    echo "the two builds are identical"
    exit 0
fi
echo "FAIL: the two builds differ:" >&2
diff "$work/first.sha256" "$work/second.sha256" >&2 || true
# The builds stay for a closer look (diffoscope shows where files differ).
trap - EXIT
echo "both builds are kept in $work" >&2
exit 1
