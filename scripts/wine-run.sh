#!/usr/bin/env bash
# Runs one Windows program under Wine in a Wine prefix of its own, with a time limit, so that a
# test that waits for something Wine never delivers ends instead of hanging the run.
#
#   scripts/wine-run.sh WINEPREFIX PROGRAM [ARGUMENTS...]
#
# NOLQ_WINE_TIMEOUT (seconds, default 300, inside CTest's 600) bounds the run. The first run
# makes the prefix, once, under a lock, without Wine's Mono and Gecko installers, and without
# the crash dialog: a program that crashes ends at once, with a backtrace in its output.
set -euo pipefail

export WINEPREFIX=$(realpath -m "$1")
shift
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
wine=/usr/lib/wine/wine64
limit=${NOLQ_WINE_TIMEOUT:-300}

mkdir -p "$WINEPREFIX"
if [ ! -f "$WINEPREFIX/.made" ]; then
    (
        flock 9
        if [ ! -f "$WINEPREFIX/.made" ]; then
            timeout -k 10 300 "$wine" wineboot --init > /dev/null 2>&1
            timeout -k 10 60 "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
                > /dev/null 2>&1
            timeout -k 10 60 /usr/lib/wine/wineserver -w || true
            touch "$WINEPREFIX/.made"
        fi
    ) 9> "$WINEPREFIX/.lock"
fi

# Wine's server SIGKILLs a program whose process is still there about half a second after its
# last thread ended; on a loaded machine that catches a program that has already passed. Only
# that is run once more: a failure, a crash or the time limit above counts as it is.
started=$SECONDS
status=0
timeout -k 10 "$limit" "$wine" "$@" || status=$?
if [ "$status" -eq 137 ] && [ $((SECONDS - started)) -lt "$limit" ]; then
    echo "wine-run.sh: Wine killed the program (SIGKILL) before the time limit; running it once more" >&2
    exec timeout -k 10 "$limit" "$wine" "$@"
fi
exit "$status"
