#!/usr/bin/env bash
# Builds the Debian package from a built tree, unpacks it into a scratch root
# and runs the programs from there: the package must carry the three
# programs, working, and their manual pages, under the project's version.
#
# usage: package_test.sh CPACK BUILD_DIR SOURCE_DIR VERSION STATIC DOS_LINE_ENDS MAN_SUFFIX
#   STATIC and DOS_LINE_ENDS are 1 or 0, as the build was configured;
#   MAN_SUFFIX is .gz when the build compresses the manual pages, else empty.
# Exits 77, which CTest reads as skipped, where there is no dpkg-deb.
set -uo pipefail

if [ "$#" -ne 7 ]; then
    echo "usage: $0 CPACK BUILD_DIR SOURCE_DIR VERSION STATIC DOS_LINE_ENDS MAN_SUFFIX" >&2
    exit 2
fi
cpack=$1 build=$2 source=$3 version=$4 static=$5 dos=$6 man_suffix=$7
programs=(partlist midval lowval)

if ! command -v dpkg-deb >/dev/null; then
    echo "dpkg-deb is not installed: no Debian package can be checked"
    exit 77
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Step 1: the package, built into the scratch directory so that the build
# tree stays as it was.
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" \
        >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log" >&2
    echo "FAIL: cpack could not build the package" >&2
    exit 1
fi
debs=("$scratch"/out/*.deb)
if [ "${#debs[@]}" -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "FAIL: expected one .deb in the cpack output, found: ${debs[*]}" >&2
    exit 1
fi
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "console-numbers_${version}_${arch}.deb" ] ||
    fail "package file name $(basename "$deb")"

# Step 2: the control fields. A statically linked build depends on nothing.
expect_field() {
    local actual
    actual=$(dpkg-deb -f "$deb" "$1")
    [ "$actual" = "$2" ] || fail "control field $1 is '$actual', expected '$2'"
}
expect_field Package console-numbers
expect_field Version "$version"
expect_field Architecture "$arch"
expect_field Maintainer "console-numbers maintainers"
expect_field Section utils
expect_field Priority optional
if [ "$static" = 1 ]; then expect_field Depends ""; fi
dpkg-deb -f "$deb" Description | grep -q partition ||
    fail "the description does not say what the programs do"

# Step 3: exactly these files, owned by root, with these modes. Anything
# else installed by the build would show up here.
{
    for p in "${programs[@]}"; do echo "-rwxr-xr-x root/root ./usr/bin/$p"; done
    for p in "${programs[@]}"; do
        echo "-rw-r--r-- root/root ./usr/share/man/man1/$p.1$man_suffix"
    done
    echo "-rw-r--r-- root/root ./usr/share/doc/console-numbers/CHANGELOG.md"
    echo "-rw-r--r-- root/root ./usr/share/doc/console-numbers/README.md"
} | sort -k3 >"$scratch/files.expected"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sort -k3 >"$scratch/files.actual"
diff -u "$scratch/files.expected" "$scratch/files.actual" >&2 ||
    fail "the package holds other files than expected"

root=$scratch/root
dpkg -x "$deb" "$root" || { echo "FAIL: dpkg -x could not unpack the package" >&2; exit 1; }

# Step 4: each program, run from the unpacked package with its input from a
# pipe and its output in a file: the exact bytes, nothing on standard error,
# and the status. Redirected input that is used up ends the key wait of
# midval and lowval at once, with status 0.
expect_run() {
    local program=$1 input=$2 expected=$3 status=$4 actual_status
    local bin=$root/usr/bin/$program
    if [ ! -x "$bin" ]; then
        fail "$program is not in the package"
        return
    fi
    printf '%s' "$expected" >"$scratch/$program.expected"
    if [ "$dos" = 1 ]; then sed -i 's/$/\r/' "$scratch/$program.expected"; fi
    printf '%s' "$input" | ${CONSOLE_IO_TEST_WRAPPER:-} "$bin" >"$scratch/$program.out" 2>"$scratch/$program.err"
    actual_status=$?
    [ "$actual_status" = "$status" ] ||
        fail "$program ended with status $actual_status, expected $status"
    cmp -s "$scratch/$program.expected" "$scratch/$program.out" ||
        fail "$program wrote $(od -c "$scratch/$program.out")"
    [ ! -s "$scratch/$program.err" ] ||
        fail "$program wrote on standard error: $(cat "$scratch/$program.err")"
    if [ "$static" = 1 ] && ldd "$bin" 2>&1 | grep -q '=>'; then
        fail "$program is linked dynamically, but the package depends on nothing"
    fi
}
expect_run partlist $'6 3\n' $'1 1 4 \n1 2 3 \n2 2 2 \n' 0
expect_run midval $'4\n1 2 3 10\n' $'Enter array elements count\nEnter array\nResult 2.5\n' 0
expect_run lowval $'5 -2 7 0\n' $'Minimum value is -2\n' 0

# Step 5: the manual pages, as the build made them, with the version filled
# in; and the change log has an entry for the version packaged.
for p in "${programs[@]}"; do
    page=$root/usr/share/man/man1/$p.1$man_suffix
    [ -f "$page" ] || continue # already reported in step 3
    if [ -n "$man_suffix" ]; then gzip -dc "$page" >"$scratch/$p.1"; else cp "$page" "$scratch/$p.1"; fi
    cmp -s "$scratch/$p.1" "$build/man/$p.1" || fail "the manual page of $p differs from the build's"
    grep -q "^\.TH .*\"console-numbers $version\"" "$scratch/$p.1" ||
        fail "the manual page of $p does not carry version $version"
done
grep -q "^## \[$version\] - " "$source/CHANGELOG.md" ||
    fail "CHANGELOG.md has no entry for version $version"

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "package $(basename "$deb") checked"
