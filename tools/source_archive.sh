#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes the source archive of a commit, console-numbers-X.Y.Z.tar.gz with
# everything under console-numbers-X.Y.Z/: exactly what git tracks at the
# commit, with its files' times the commit's own, so that the archive's
# bytes depend on the commit alone. X.Y.Z is the version in project() of
# the commit's CMakeLists.txt.
#
# usage: tools/source_archive.sh [COMMIT [OUTPUT_DIR]]
#   COMMIT (a tag such as v1.2.0) defaults to HEAD of the checkout the
#   script lies in, OUTPUT_DIR to the current folder. Prints the archive's
#   path.
set -euo pipefail

repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
commit=$(git -C "$repo" rev-parse --verify "${1:-HEAD}^{commit}")
out=${2:-.}
version=$(git -C "$repo" show "$commit:CMakeLists.txt" |
    sed -n 's/^project(console_numbers VERSION \([0-9][0-9.]*\).*/\1/p')
if [ -z "$version" ]; then
    echo "$0: no version in project() of $commit's CMakeLists.txt" >&2
    exit 1
fi
name=console-numbers-$version
mkdir -p "$out"
# gzip -n: no name or time in the gzip header either.
git -C "$repo" archive --format=tar --prefix="$name/" "$commit" | gzip -n -9 >"$out/$name.tar.gz"
echo "$out/$name.tar.gz"
