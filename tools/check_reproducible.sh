#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds one commit twice, one build after the other, as a distribution
# would (SOURCE_DATE_EPOCH set to the commit's time), and compares what a
# release publishes: the source archive, both Debian packages and, where
# the cross compilers are installed, the Windows and DOS archives, made by
# the release's own scripts (tools/source_archive.sh, tools/build_release.sh).
# The two builds differ in all that must not matter: the first builds a
# clone in a temporary folder under umask 0022 with Ninja, the second the
# source archive of another clone, unpacked in a deeper folder, under umask
# 0002 with Makefiles, a second later. Any difference fails, with the
# differing files named, and leaves both builds in place for a closer look.
#
# usage: tools/check_reproducible.sh [COMMIT]
#   COMMIT defaults to HEAD of the checkout the script lies in.
#   CMAKE_BUILD_PARALLEL_LEVEL sets each build's jobs, as for any build.
set -euo pipefail

repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
commit=$(git -C "$repo" rev-parse --verify "${1:-HEAD}^{commit}")
SOURCE_DATE_EPOCH=$(git -C "$repo" log -1 --format=%ct "$commit")
export SOURCE_DATE_EPOCH

work=$(mktemp -d "${TMPDIR:-/tmp}/reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Clones the commit into folder $1/console-numbers and writes its source
# archive into $1/out.
clone_and_archive() {
    git clone --quiet --no-hardlinks "$repo" "$1/console-numbers"
    git -C "$1/console-numbers" -c advice.detachedHead=false checkout --quiet "$commit"
    "$1/console-numbers/tools/source_archive.sh" HEAD "$1/out" >/dev/null
}

# Builds the tree $2 into the release's files in $1/out, with SHA256SUMS,
# and lists in $1.sha256 those and the programs as the build left them,
# unstripped, which show where a difference in a package comes from.
build_release() {
    local dir=$1 tree=$2
    "$tree/tools/build_release.sh" --available "$dir/out" >"$dir.log" 2>&1 || {
        cat "$dir.log" >&2
        echo "FAIL: the build in $tree failed" >&2
        exit 1
    }
    (cd "$dir/out" && cat SHA256SUMS) >"$dir.sha256"
    (cd "$tree/build/publish" && sha256sum linux/partlist/partlist linux/midval/midval \
        linux/lowval/lowval $(ls windows/*/*.exe dos/{partlist,midval,lowval}/*.COM 2>/dev/null)) \
        >>"$dir.sha256"
}

echo "building $commit twice, SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH"
first=$work/first
(
    umask 0022
    export CMAKE_GENERATOR=Ninja
    clone_and_archive "$first"
    build_release "$first" "$first/console-numbers"
)
# A later second, so that anything taken from the clock would differ.
sleep 1
second=$work/second
deep=$second/a/folder/further/down
(
    umask 0002
    export CMAKE_GENERATOR="Unix Makefiles"
    clone_and_archive "$second"
    mkdir -p "$deep"
    tar -xzf "$second"/out/*.tar.gz -C "$deep"
    build_release "$second" "$(echo "$deep"/console-numbers-*)"
)

if cmp -s "$first.sha256" "$second.sha256"; then
    cat "$first.sha256"
    echo "the two builds are identical"
    exit 0
fi
echo "FAIL: the two builds differ:" >&2
diff "$first.sha256" "$second.sha256" >&2 || true
# The builds stay for a closer look (diffoscope shows where files differ).
trap - EXIT
echo "both builds are kept in $work" >&2
exit 1
