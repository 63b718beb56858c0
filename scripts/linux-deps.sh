#!/usr/bin/env bash
# A static, position-independent libspeexdsp from Debian's source package, into PREFIX (headers,
# library, pkg-config file). Debian's own build interpolates the resampler's filter table at
# fractional ratios such as 44.1 to 48 kHz; built with the full table the round trip's
# resamplers cost a fifth as much there. Built once; the stamp names the source.
#
#   scripts/linux-deps.sh PREFIX
set -euo pipefail

prefix=$(realpath -m "$1")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/debian-source.sh
source "$here/debian-source.sh"

mkdir -p "$prefix/src"
folder=$(fetch_source speexdsp "$prefix/src")
stamp="$prefix/.built-speexdsp"
[ "$(cat "$stamp" 2> /dev/null)" = "$folder full-sinc" ] && exit 0

echo "Building static speexdsp from $(basename "$folder")"
if ! (cd "$folder" &&
    ./configure --prefix="$prefix" --disable-shared --enable-static --with-pic --disable-examples \
        CFLAGS="-O2 -DRESAMPLE_FULL_SINC_TABLE" &&
    make -j"$(nproc)" && make install) > "$prefix/speexdsp.log" 2>&1; then
    tail -40 "$prefix/speexdsp.log"
    echo "Building speexdsp failed; the whole log is $prefix/speexdsp.log" >&2
    exit 1
fi
echo "$folder full-sinc" > "$stamp"
