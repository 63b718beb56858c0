#!/usr/bin/env bash
# Set-up on a fresh Debian 12 machine: installs what the build and the tests need,
# builds both deliverables (Release) and starts the standalone application.
# --no-launch builds only.
set -euo pipefail

cd "$(dirname "$0")/.."
root=$(pwd)
build_dir="${NOLQ_BUILD_DIR:-$root/build}"
launch=1
[ "${1:-}" = "--no-launch" ] && launch=0

packages=(
    g++ cmake ninja-build pkg-config
    juce-modules-source libopus-dev dpkg-dev make
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth x11-utils
    libebur128-dev ffmpeg opus-tools
    fonts-roboto-unhinted python3-fonttools
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The Opus round trip's resampler library is built from Debian's source (scripts/linux-deps.sh).
# shellcheck source=scripts/debian-source.sh
source "$root/scripts/debian-source.sh"
ensure_deb_src
bash "$root/scripts/linux-deps.sh" "$build_dir/deps"

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNOLQ_DEPS="$build_dir/deps"
cmake --build "$build_dir"

artefacts="$build_dir/NOLQMZ48_artefacts/Release"
app="$artefacts/Standalone/NOLQ Sorvalin"
bundle="$artefacts/VST3/NOLQMZ48.vst3"
echo "Standalone application: $app"
echo "VST3 plug-in:           $bundle"

[ "$launch" -eq 1 ] || exit 0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display here, so the standalone application is not started."
    echo "To use the plug-in, copy the bundle into your VST3 folder:"
    echo "  mkdir -p ~/.vst3 && cp -r \"$bundle\" ~/.vst3/"
    exit 0
fi
exec "$app"
