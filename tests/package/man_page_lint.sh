#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Formats each manual page with every groff warning on and fails on any
# message: a page that warns is a page that renders wrong somewhere.
#
# usage: man_page_lint.sh PAGE...
# Exits 77, which CTest reads as skipped, where there is no groff.
set -uo pipefail

if ! command -v groff >/dev/null; then
    echo "groff is not installed: the manual pages cannot be checked"
    exit 77
fi

failures=0
for page in "$@"; do
    if [ ! -f "$page" ]; then
        echo "FAIL: no manual page $page" >&2
        failures=$((failures + 1))
        continue
    fi
    messages=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
    if [ -n "$messages" ]; then
        echo "FAIL: $page:" >&2
        echo "$messages" >&2
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] && echo "$# manual page(s) format without warnings"
[ "$failures" -eq 0 ]
