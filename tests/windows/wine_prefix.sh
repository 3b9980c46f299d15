#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prepares the wine prefix that the Windows build's tests share, or stops
# and removes it. WINEPREFIX names it (CTest sets it for every test).
#
# usage: wine_prefix.sh setup|cleanup WINE WINESERVER
set -euo pipefail

if [ "$#" -ne 3 ] || [ -z "${WINEPREFIX:-}" ]; then
    echo "usage: WINEPREFIX=DIR $0 setup|cleanup WINE WINESERVER" >&2
    exit 2
fi
step=$1 wine=$2 wineserver=$3

case "$step" in
setup)
    # A prefix left by an earlier run that was cut short starts afresh.
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    # The server stays up between the tests, so that each program starts
    # at once instead of waiting for a new one; should the cleanup never
    # run, it ends by itself a minute after the last program.
    "$wineserver" -p60 </dev/null >/dev/null 2>&1
    # Without the .NET and HTML engines, which the tests do not use and
    # this machine cannot download. The services that wineboot starts stay
    # up with the server, so they get a log file, not this script's output,
    # which the caller would otherwise wait on until they end.
    log=$WINEPREFIX/wineboot.log
    if ! WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" wineboot -i </dev/null >"$log" 2>&1; then
        cat "$log" >&2
        exit 1
    fi
    ;;
cleanup)
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    ;;
*)
    echo "unknown step: $step" >&2
    exit 2
    ;;
esac
