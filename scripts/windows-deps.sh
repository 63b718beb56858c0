#!/usr/bin/env bash
# Static MinGW-w64 builds of the libraries the Windows build links and Debian has no MinGW package
# of (libpng, libjpeg-turbo, libopus, libspeexdsp, libebur128 and GoogleTest), from Debian's source
# packages, plus Debian's static MinGW zlib, into one prefix: headers, static libraries, pkg-config
# files and GTest's CMake package.
# Each library is built once; its stamp names the source version, so a new version rebuilds it.
#
#   scripts/windows-deps.sh PREFIX
set -euo pipefail

prefix=$(realpath -m "$1")
host=x86_64-w64-mingw32
toolchain="$(cd "$(dirname "$0")/.." && pwd)/cmake/MinGW-w64.cmake"
sources="$prefix/src"
jobs=$(nproc)
mkdir -p "$sources" "$prefix/lib/pkgconfig" "$prefix/include"

export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib
# No fortified calls: they would need __memcpy_chk and friends from a DLL at link time.
export CPPFLAGS="-I$prefix/include -D_FORTIFY_SOURCE=0" CFLAGS="-O2" LDFLAGS="-L$prefix/lib"
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"

stamp() { echo "$prefix/.built-$1"; }

# shellcheck source=scripts/debian-source.sh
source "$(dirname "$0")/debian-source.sh"
fetch() { fetch_source "$1" "$sources"; }

# Runs a recipe once per source: build NAME FOLDER RECIPE [VERSION].
build() {
    local name=$1 folder=$2 recipe=$3 built="$2 ${4:-}"
    if [ "$(cat "$(stamp "$name")" 2>/dev/null)" = "$built" ]; then
        return
    fi
    echo "Building static $name for Windows from $(basename "$folder")"
    local started=$SECONDS
    if ! (cd "$folder" && "$recipe") > "$prefix/$name.log" 2>&1; then
        tail -40 "$prefix/$name.log"
        echo "Building $name failed; the whole log is $prefix/$name.log" >&2
        exit 1
    fi
    echo "$built" > "$(stamp "$name")"
    echo "  $name: $((SECONDS - started)) s"
}

autotools() {
    ./configure --host=$host --prefix="$prefix" --disable-shared --enable-static "$@"
    make -j"$jobs"
    make install
}

cmake_static() {
    cmake -S . -B mingw-build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@"
    cmake --build mingw-build
    cmake --install mingw-build
}

# zlib: Debian's MinGW build, its static library only (with libz.dll.a the binaries import zlib1.dll).
zlib() {
    cp /usr/$host/include/zlib.h /usr/$host/include/zconf.h "$prefix/include/"
    cp /usr/$host/lib/libz.a "$prefix/lib/"
    cat > "$prefix/lib/pkgconfig/zlib.pc" << EOF
prefix=$prefix
Name: zlib
Description: zlib compression library (static)
Version: $(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' /usr/$host/include/zlib.h)
Libs: -L\${prefix}/lib -lz
Cflags: -I\${prefix}/include
EOF
}

libpng() { autotools --disable-tools --without-binconfigs; }

libjpeg() {
    cmake_static -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF -DWITH_JPEG8=OFF
    # JUCE's loader includes jpeglib.h inside a namespace after windows.h, so the typedef of
    # boolean must not be skipped because rpcndr.h already made one; it also needs jpegint.h.
    cp jpegint.h "$prefix/include/"
    sed -i '/^#ifndef __RPCNDR_H__/{N;N;s/^[^\n]*\n\([^\n]*\)\n#endif.*/\1/}' "$prefix/include/jconfig.h"
}

opus() { autotools --disable-doc --disable-extra-programs; }

# With the full filter table, as on Linux (scripts/linux-deps.sh).
speexdsp() { CFLAGS="$CFLAGS -DRESAMPLE_FULL_SINC_TABLE" autotools --disable-examples; }

ebur128() { cmake_static -DENABLE_INTERNAL_QUEUE_H=ON; }

googletest() {
    local copy="$sources/googletest"
    rm -rf "$copy" && cp -r . "$copy"
    cd "$copy" && cmake_static -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}

if [ ! -f "$(stamp zlib)" ]; then
    zlib
    echo "zlib" > "$(stamp zlib)"
fi
# The sources are fetched one after another (apt takes a lock), the libraries built side by side.
folders=()
for package in libpng1.6 libjpeg-turbo opus libebur128 speexdsp; do
    folders+=("$(fetch "$package")")
done
pids=()
build libpng "${folders[0]}" libpng & pids+=($!)
build libjpeg "${folders[1]}" libjpeg & pids+=($!)
build opus "${folders[2]}" opus & pids+=($!)
build ebur128 "${folders[3]}" ebur128 & pids+=($!)
build speexdsp "${folders[4]}" speexdsp full-sinc & pids+=($!)
# GoogleTest's sources come with libgtest-dev.
build googletest /usr/src/googletest googletest "$(dpkg-query -W -f='${Version}' libgtest-dev)" & pids+=($!)
failed=0
for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
done
[ $failed -eq 0 ] || exit 1

# The Opus round trip's resampler links libspeexdsp through pkg-config; make sure that works.
probe="$prefix/speexdsp-probe"
echo '#include <speex/speex_resampler.h>
int main (void) { int e = 0; speex_resampler_destroy (speex_resampler_init (2, 44100, 48000, 5, &e)); return e; }' > "$probe.c"
# shellcheck disable=SC2046
$CC -static "$probe.c" -o "$probe.exe" $(pkg-config --cflags --libs speexdsp)
