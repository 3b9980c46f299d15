# SPDX-License-Identifier: MIT
# What the release checks share, sourced by each: a scratch directory that
# goes away at the end, failures that are counted, so that one run reports
# every check that failed, and a run of a program with exact bytes.

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Builds the packages of generator $1 from the built tree $build with
# $cpack, into $scratch/out, so that the build tree stays as it was; ends
# the check when cpack fails.
build_packages() {
    if ! "$cpack" -G "$1" --config "$build/CPackConfig.cmake" -B "$scratch/out" \
            >"$scratch/cpack.log" 2>&1; then
        cat "$scratch/cpack.log" >&2
        echo "FAIL: cpack could not build the packages" >&2
        exit 1
    fi
}

# Runs BIN with INPUT from a pipe and expects exactly OUT (with LF line
# ends; in the build's form when $dos is 1) on standard output, exactly ERR
# on standard error and STATUS.
expect_run() {
    local bin=$1 input=$2 out=$3 err=$4 status=$5 actual_status
    printf '%s' "$out" >"$scratch/run.expected"
    if [ "$dos" = 1 ]; then sed -i 's/$/\r/' "$scratch/run.expected"; fi
    printf '%s' "$input" | ${CONSOLE_IO_TEST_WRAPPER:-} "$bin" >"$scratch/run.out" 2>"$scratch/run.err"
    actual_status=$?
    [ "$actual_status" = "$status" ] ||
        fail "$bin on '$input' ended with status $actual_status, expected $status"
    cmp -s "$scratch/run.expected" "$scratch/run.out" || fail "$bin on '$input' wrote $(od -c "$scratch/run.out")"
    [ "$(cat "$scratch/run.err")" = "$err" ] ||
        fail "$bin on '$input' wrote on standard error: $(cat "$scratch/run.err")"
}

# Ends the check: status 1 after any failure, else 0 with the summary.
end_checks() {
    if [ "$failures" -gt 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "$1"
    exit 0
}
