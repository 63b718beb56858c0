#!/usr/bin/env bash
# Runs the whole test suite; installs and builds first where that has not happened: the Linux
# build, then the Windows build, whose tests run under Wine (scripts/wine-run.sh).
set -euo pipefail

cd "$(dirname "$0")/.."
root=$(pwd)
build_dir="${NOLQ_BUILD_DIR:-$root/build}"
win_build_dir="${NOLQ_WIN_BUILD_DIR:-$root/build-windows}"

bash "$root/scripts/setup.sh" --no-launch

# GUI and host tests need a display: every test runs under one virtual X server.
xvfb-run -a -s "-screen 0 1600x1200x24" \
    ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" --timeout 600

# The Windows deliverables, cross-built; each test program runs under Wine with a time limit.
NOLQ_WIN_BUILD_DIR="$win_build_dir" bash "$root/scripts/build-windows.sh"
xvfb-run -a -s "-screen 0 1600x1200x24" \
    ctest --test-dir "$win_build_dir" --output-on-failure -j "$(nproc)" --timeout 600
