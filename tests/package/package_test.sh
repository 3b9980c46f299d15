#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages from a built tree, unpacks them into a scratch
# root and uses them from there: console-numbers must carry the three
# programs, working, and their manual pages; libconsole-io-dev the library,
# its headers, its CMake and pkg-config files and its manual page, enough
# for an outside program to build against; both under the project's
# version, with the license and a changelog, and clean to lintian.
#
# usage: package_test.sh CPACK BUILD_DIR SOURCE_DIR VERSION STATIC DOS_LINE_ENDS MAN_SUFFIX
#                        CONFIG EXAMPLE LIBDIR
#   STATIC and DOS_LINE_ENDS are 1 or 0, as the build was configured;
#   MAN_SUFFIX is .gz when the build compresses the manual pages, else empty;
#   CONFIG is the build type in lower case (noconfig without one), as the
#   CMake package names its file per build type; EXAMPLE is 1 when an
#   outside program can link this build's library (not sanitized, not
#   cross-built), so that the example is built against the unpacked package;
#   LIBDIR is the library folder under the prefix (lib/x86_64-linux-gnu).
# Exits 77, which CTest reads as skipped, where there is no dpkg-deb, and
# where there is no lintian once every other check has passed.
set -uo pipefail

if [ "$#" -ne 10 ]; then
    echo "usage: $0 CPACK BUILD_DIR SOURCE_DIR VERSION STATIC DOS_LINE_ENDS MAN_SUFFIX CONFIG EXAMPLE LIBDIR" >&2
    exit 2
fi
cpack=$1 build=$2 source=$3 version=$4 static=$5 dos=$6 man_suffix=$7 config=$8 example=$9
libdir=${10}
maintainer='console-numbers maintainers <maintainers@console-numbers.invalid>'

programs=(partlist midval lowval)
headers=(byte_io.h console.h in_stream.h out_stream.h real_io.h key_wait.h int_text.h utf8.h
    detail/in_block.h)

if ! command -v dpkg-deb >/dev/null; then
    echo "dpkg-deb is not installed: no Debian package can be checked"
    exit 77
fi

# shellcheck source=checks.sh
. "$(dirname "$0")/checks.sh"

# Step 1: the packages, one per component, named as Debian names them.
build_packages DEB
# Debian's name of the architecture whose library folder the build uses
# (arm64 for lib/aarch64-linux-gnu), which a cross build's packages are for.
arch=$(dpkg-architecture -t "${libdir#lib/}" -qDEB_HOST_ARCH 2>/dev/null) ||
    arch=$(dpkg --print-architecture)
deb=$scratch/out/console-numbers_${version}_${arch}.deb
dev_deb=$scratch/out/libconsole-io-dev_${version}_${arch}.deb
found=$(cd "$scratch/out" && ls -- *.deb | sort | tr '\n' ' ')
expected_debs="$(basename "$deb") $(basename "$dev_deb") "
if [ "$found" != "$expected_debs" ]; then
    echo "FAIL: expected the packages $expected_debs, cpack made: $found" >&2
    exit 1
fi

# Step 2: the control fields. Nothing depends on anything when the programs
# are linked statically, and the library's package never does.
expect_field() {
    local actual
    actual=$(dpkg-deb -f "$1" "$2")
    [ "$actual" = "$3" ] || fail "$(basename "$1"): control field $2 is '$actual', expected '$3'"
}
for d in "$deb" "$dev_deb"; do
    expect_field "$d" Version "$version"
    expect_field "$d" Architecture "$arch"
    expect_field "$d" Maintainer "$maintainer"
    expect_field "$d" Source console-numbers
    expect_field "$d" Priority optional
done
expect_field "$deb" Package console-numbers
expect_field "$deb" Section utils
if [ "$static" = 1 ]; then expect_field "$deb" Depends ""; fi
# Statically linked, the programs hold the C library and GCC's run-time
# libraries that the build machine has installed, which Built-Using names
# by their source packages and versions (checked here for the machine's
# own architecture, whose C library is libc6-dev's); the library's package
# holds none.
if [ "$static" = 1 ] && [ "$arch" = "$(dpkg --print-architecture)" ] &&
        glibc=$(dpkg-query -W -f='${source:Package} (= ${source:Version})' libc6-dev 2>/dev/null); then
    built_using=$(dpkg-deb -f "$deb" Built-Using)
    [[ ", $built_using," == *", $glibc,"* ]] ||
        fail "Built-Using is '$built_using', which does not name the C library, $glibc"
    [[ $built_using == *"gcc-"* ]] || fail "Built-Using '$built_using' does not name GCC's libraries"
fi
expect_field "$dev_deb" Built-Using ""
# Read whole, not piped into grep -q: under pipefail, grep leaving early
# would fail the check now and then with dpkg-deb's broken pipe.
description=$(dpkg-deb -f "$deb" Description)
[[ $description == *partition* ]] || fail "the description does not say what the programs do"
expect_field "$dev_deb" Package libconsole-io-dev
expect_field "$dev_deb" Section libdevel
expect_field "$dev_deb" Depends ""
summary=$(dpkg-deb -f "$dev_deb" Description | sed -n 1p)
[[ $summary == *library* ]] || fail "the summary of libconsole-io-dev is '$summary'"

# Step 3: exactly these files in each, owned by root, with these modes.
# Anything else installed by the build would show up here, and so would a
# file in the wrong package.
expect_files() {
    local d=$1 name
    name=$(basename "$d" .deb)
    sort -k3 >"$scratch/$name.expected"
    dpkg-deb -c "$d" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sort -k3 >"$scratch/$name.actual"
    diff -u "$scratch/$name.expected" "$scratch/$name.actual" >&2 ||
        fail "$name holds other files than expected"
}
{
    for p in "${programs[@]}"; do echo "-rwxr-xr-x root/root ./usr/bin/$p"; done
    for p in "${programs[@]}"; do
        echo "-rw-r--r-- root/root ./usr/share/man/man1/$p.1$man_suffix"
    done
    for f in CHANGELOG.md README changelog.gz copyright; do
        echo "-rw-r--r-- root/root ./usr/share/doc/console-numbers/$f"
    done
    if [ "$static" = 1 ]; then
        echo "-rw-r--r-- root/root ./usr/share/lintian/overrides/console-numbers"
    fi
} | expect_files "$deb"
{
    for h in "${headers[@]}"; do echo "-rw-r--r-- root/root ./usr/include/console_io/$h"; done
    echo "-rw-r--r-- root/root ./usr/$libdir/libconsole_io.a"
    for f in config config-version targets "targets-$config"; do
        echo "-rw-r--r-- root/root ./usr/$libdir/cmake/console_io/console_io-$f.cmake"
    done
    echo "-rw-r--r-- root/root ./usr/$libdir/pkgconfig/console_io.pc"
    echo "-rw-r--r-- root/root ./usr/share/man/man3/console_io.3$man_suffix"
    for f in changelog.gz copyright; do
        echo "-rw-r--r-- root/root ./usr/share/doc/libconsole-io-dev/$f"
    done
} | expect_files "$dev_deb"

root=$scratch/root
for d in "$deb" "$dev_deb"; do
    dpkg -x "$d" "$root" || { echo "FAIL: dpkg -x could not unpack $(basename "$d")" >&2; exit 1; }
done

# Step 4: each program, run from the unpacked package with its input from a
# pipe and its output in a file: the exact bytes, nothing on standard error,
# and the status. Redirected input that is used up ends the key wait of
# midval and lowval at once, with status 0.
expect_program() {
    local program=$1 input=$2 expected=$3 status=$4
    local bin=$root/usr/bin/$program
    if [ ! -x "$bin" ]; then
        fail "$program is not in the package"
        return
    fi
    expect_run "$bin" "$input" "$expected" "" "$status"
    if [ "$static" = 1 ] && ldd "$bin" 2>&1 | grep -q '=>'; then
        fail "$program is linked dynamically, but the package depends on nothing"
    fi
}
expect_program partlist $'6 3\n' $'1 1 4 \n1 2 3 \n2 2 2 \n' 0
expect_program midval $'4\n1 2 3 10\n' $'Enter array elements count\nEnter array\nResult 2.5\n' 0
expect_program lowval $'5 -2 7 0\n' $'Minimum value is -2\n' 0
# Each program names the version it was packaged with.
for p in "${programs[@]}"; do
    expected="$p (console-numbers) $version"
    if [ "$dos" = 1 ]; then expected+=$'\r'; fi
    actual=$(${CONSOLE_IO_TEST_WRAPPER:-} "$root/usr/bin/$p" --version </dev/null)
    [ "$actual" = "$expected" ] || fail "$p --version printed '$actual', expected '$expected'"
done

# Step 5: the manual pages, as the build made them, with the version filled
# in; and the change log has an entry for the version packaged.
for page in "${programs[@]/%/.1}" console_io.3; do
    packed=$root/usr/share/man/man${page##*.}/$page$man_suffix
    [ -f "$packed" ] || continue # already reported in step 3
    if [ -n "$man_suffix" ]; then gzip -dc "$packed" >"$scratch/$page"; else cp "$packed" "$scratch/$page"; fi
    cmp -s "$scratch/$page" "$build/man/$page" || fail "the manual page $page differs from the build's"
    grep -q "^\.TH .*\"console-numbers $version\"" "$scratch/$page" ||
        fail "the manual page $page does not carry version $version"
done
grep -q "^## \[$version\] - " "$source/CHANGELOG.md" ||
    fail "CHANGELOG.md has no entry for version $version"

# Step 6: an outside program builds against the unpacked library package,
# wherever it lies, and reads and prints as the programs do.
if [ "$example" = 1 ]; then
    bash "$source/tests/package/example_test.sh" "$source" "$dos" --prefix "$root/usr"
    case $? in
        0) ;;
        77) echo "note: the example was not built against libconsole-io-dev" ;;
        *) fail "the example did not build and run against libconsole-io-dev" ;;
    esac
fi

# Step 7: the license and the changelog, in Debian's forms. Each package's
# copyright file holds the license of LICENSE word for word; the changelog
# parses, and its newest entry is the version packaged, by the maintainer.
license_terms=$(sed -n '/^Permission/,$p' "$source/LICENSE")
for p in console-numbers libconsole-io-dev; do
    doc=$root/usr/share/doc/$p
    [ -f "$doc/copyright" ] || continue # already reported in step 3
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
        "$doc/copyright" || fail "$p: the copyright file is not in the machine-readable format"
    grep -qx 'Copyright: 2026 the console-numbers authors' "$doc/copyright" ||
        fail "$p: the copyright file does not name the copyright holder"
    # The text of the last License paragraph, its lines unindented and its
    # " ." lines blank again.
    terms=$(awk '/^License: / { text = ""; next }
        /^ / { line = substr($0, 2); if (line == ".") line = ""; text = text line "\n" }
        END { printf "%s", text }' "$doc/copyright")
    [ "$terms" = "$license_terms" ] || fail "$p: the copyright file's license differs from LICENSE"
    if command -v dpkg-parsechangelog >/dev/null; then
        gzip -dc "$doc/changelog.gz" >"$scratch/changelog" &&
            entry=$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)-$(
                dpkg-parsechangelog -l "$scratch/changelog" -S Maintainer) ||
            fail "$p: the changelog does not parse"
        [ "$entry" = "$version-$maintainer" ] ||
            fail "$p: the changelog's newest entry is '$entry', expected '$version-$maintainer'"
    fi
done
# The programs' copyright file says which licenses the parts of the
# system's libraries that a static program holds are under.
if [ "$static" = 1 ] && [ -f "$root/usr/share/doc/console-numbers/copyright" ]; then
    for license in 'GNU Lesser General Public' 'GCC Runtime Library Exception'; do
        grep -q "$license" "$root/usr/share/doc/console-numbers/copyright" ||
            fail "the programs' copyright file does not name the $license License"
    done
fi
readme=$root/usr/share/doc/console-numbers/README
if [ -f "$readme" ]; then
    grep -q "^console-numbers $version\$" "$readme" || fail "README does not name version $version"
    grep -q 'man partlist' "$readme" || fail "README does not point to the manual pages"
fi

# The pkg-config file names the prefix /usr, so that pkg-config leaves the
# system's folders out of the flags.
pc=$root/usr/$libdir/pkgconfig/console_io.pc
if [ -f "$pc" ]; then
    grep -qx 'License: MIT' "$pc" || fail "console_io.pc does not give the license"
    grep -qx 'prefix=/usr' "$pc" || fail "console_io.pc does not name the prefix /usr: $(grep '^prefix=' "$pc")"
fi

# Step 8: an install of every component, outside the packages, holds the
# license instead of the packages' copyright, changelog and lintian
# overrides, and a pkg-config file that names its prefix.
plain=$scratch/plain
if cmake --install "$build" --prefix "$plain" >"$scratch/install.log" 2>&1; then
    [ -f "$plain/share/doc/console-numbers/LICENSE" ] || fail "the install lacks the license"
    for f in share/lintian share/doc/console-numbers/copyright share/doc/console-numbers/changelog.gz \
            share/doc/libconsole-io-dev; do
        [ ! -e "$plain/$f" ] || fail "the install outside the packages holds the packages' $f"
    done
    grep -qx "prefix=$plain" "$plain/$libdir/pkgconfig/console_io.pc" ||
        fail "the installed console_io.pc names $(grep '^prefix=' "$plain/$libdir/pkgconfig/console_io.pc")"
else
    cat "$scratch/install.log" >&2
    fail "cmake --install of every component failed"
fi

# Step 9: lintian, Debian's own checker, finds nothing to report on either
# package, down to its informational, pedantic and experimental tags, but
# the tags that the packages override and say why. Linked dynamically (the
# builds for the sanitizers and valgrind, which ship nothing), the programs
# are not hardened as Debian's own are: lintian's notes on that are left
# out.
unhardened=()
if [ "$static" = 0 ]; then
    unhardened=(--suppress-tags hardening-no-bindnow,hardening-no-fortify-functions)
fi
if command -v lintian >/dev/null; then
    lintian_out=$(lintian -I -E --pedantic "${unhardened[@]}" --fail-on error,warning \
        "$deb" "$dev_deb" 2>&1)
    lintian_status=$?
    reported=$(grep -E '^[EWIPX]: ' <<<"$lintian_out")
    if [ "$lintian_status" != 0 ] || [ -n "$reported" ]; then
        fail "lintian reports on the packages (status $lintian_status):
$lintian_out"
    fi
elif [ "$failures" = 0 ]; then
    echo "lintian is not installed: the packages were checked, but not by lintian"
    exit 77
fi

end_checks "packages $(basename "$deb") and $(basename "$dev_deb") checked"
