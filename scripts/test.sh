#!/usr/bin/env bash
# Runs the whole test suite; installs and builds first where that has not happened.
set -euo pipefail

cd "$(dirname "$0")/.."
root=$(pwd)
build_dir="${NOLQ_BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh" --no-launch

# GUI and host tests need a display: every test runs under one virtual X server.
xvfb-run -a -s "-screen 0 1600x1200x24" \
    ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" --timeout 600
