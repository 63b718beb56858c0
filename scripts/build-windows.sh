#!/usr/bin/env bash
# Cross-builds both deliverables for 64-bit Windows (Release) with Debian's MinGW-w64, with the
# unit tests and the VST3 host test, which scripts/test.sh runs under Wine. Installs what it
# needs on first run and builds the static libraries once, into a cache in the build folder.
# The build goes to build-windows/ (override with NOLQ_WIN_BUILD_DIR).
set -euo pipefail

cd "$(dirname "$0")/.."
root=$(pwd)
build_dir=$(realpath -m "${NOLQ_WIN_BUILD_DIR:-$root/build-windows}")
triple=x86_64-w64-mingw32

packages=(
    cmake ninja-build pkg-config make dpkg-dev
    juce-modules-source fonts-roboto-unhinted python3-fonttools libgtest-dev
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
    wine64 wine xvfb xauth
    # Debian only suggests it, but without the preloader Wine now and then finds the heap where
    # it must map the shared user data, and a test program ends at start with status 1.
    wine64-preloader
)

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

# apt-get source needs a deb-src entry for the archive the packages come from.
# shellcheck source=scripts/debian-source.sh
source "$root/scripts/debian-source.sh"
ensure_deb_src

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

deps="$build_dir/deps"
bash "$root/scripts/windows-deps.sh" "$deps"

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/MinGW-w64.cmake" -DNOLQ_WIN_DEPS="$deps" \
    -DJUCE_DIR="$(dirname "$(dpkg -L juce-modules-source | grep '/JUCEConfig.cmake$' | head -1)")" \
    -DNOLQ_BUILD_BENCHMARKS=OFF
cmake --build "$build_dir"

artefacts="$build_dir/NOLQMZ48_artefacts/Release"
module="$artefacts/VST3/NOLQMZ48.vst3/Contents/x86_64-win/NOLQMZ48.vst3"
app="$artefacts/Standalone/NOLQ Sorvalin.exe"

# Both files must run on a bare Windows: no MinGW runtime or library DLL (libstdc++-6, libgcc_s,
# libwinpthread-1, zlib1, libpng16, ...) may be imported, only the system's.
for binary in "$module" "$app"; do
    foreign=$($triple-objdump -p "$binary" | sed -n 's/^\tDLL Name: //p' | grep -iE '^(lib|zlib|mingw)' || true)
    if [ -n "$foreign" ]; then
        echo "$binary imports DLLs that a bare Windows lacks: $foreign" >&2
        exit 1
    fi
done

echo "Windows VST3 module:   $module"
echo "Windows application:   $app"
