#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs every fuzz target of a fuzz build for the given number of seconds
# each, on a copy of its seed corpus in a temporary directory, so that the
# seeds in the tree stay as they are. Exits 1 when a target reports a crash,
# a failed check, a leak, a sanitizer error, a timeout or running out of
# memory; the input that caused it is kept and its path printed.
#
# Usage: tools/run_fuzzers.sh BUILD_DIR [SECONDS]
#
# BUILD_DIR is a build configured with the preset `fuzz` (build/fuzz);
# SECONDS is 60 by default.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 BUILD_DIR [SECONDS]" >&2
    exit 2
fi
build=$(realpath -m "$1")
seconds=${2:-60}
targets=(fuzz_int_scan fuzz_real_scan fuzz_real_text fuzz_ext80 fuzz_streams)

work=$(mktemp -d "${TMPDIR:-/tmp}/console_io_fuzz.XXXXXX")
status=0
# The work directory goes when every target passed, and stays for a look
# at the failing input otherwise.
trap 'if [ "$status" -eq 0 ]; then rm -rf "$work"; fi' EXIT

# Runs one target and prints one line on how it went; returns 1 on failure.
run_target() {
    local target=$1
    local binary=$build/fuzz/$target
    if [ ! -x "$binary" ]; then
        echo "run_fuzzers: $binary is missing; build with the preset fuzz first" >&2
        return 1
    fi
    local corpus=$work/$target/corpus
    mkdir -p "$corpus" "$work/$target/artifacts"
    cp "$root/fuzz/corpus/$target/"* "$corpus/"
    local log=$work/$target/log

    # A sanitizer report must end the run: the builds of the preset stop at
    # the first one, and these options make sure of it for the rest.
    if ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:${ASAN_OPTIONS:-}" \
       UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}" \
       "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
           -print_final_stats=1 -artifact_prefix="$work/$target/artifacts/" \
           "$corpus" >"$log" 2>&1 &&
       ! grep -q -e 'runtime error:' -e 'ERROR: AddressSanitizer' -e 'ERROR: LeakSanitizer' "$log"; then
        local runs rate
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
        echo "$target: passed, $runs runs in ${seconds} s, $rate runs/s, corpus of $(ls "$corpus" | wc -l) inputs"
    else
        echo "$target: FAILED; log $log" >&2
        grep -m 20 -e 'check failed' -e 'ERROR:' -e 'runtime error:' -e 'Test unit written' \
            -e 'SUMMARY' "$log" >&2 || tail -n 30 "$log" >&2
        return 1
    fi
}

# The targets run side by side, so the whole run takes about SECONDS.
pids=()
for target in "${targets[@]}"; do
    run_target "$target" &
    pids+=("$!")
done
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done
exit "$status"
