# Sourced by the build scripts: Debian's source packages for the libraries we build ourselves.

# Adds a deb-src entry made from the machine's own package sources where there is none, so that
# apt-get source works, and refreshes the package lists where they hold no sources yet.
ensure_deb_src() {
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        echo "Adding a deb-src entry for Debian's source packages"
        if [ -f /etc/apt/sources.list.d/debian.sources ]; then
            sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
                $sudo tee /etc/apt/sources.list.d/nolq-deb-src.sources > /dev/null
        else
            grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
                $sudo tee /etc/apt/sources.list.d/nolq-deb-src.list > /dev/null
        fi
        $sudo apt-get update -qq
    fi
    if ! apt-cache showsrc speexdsp 2> /dev/null | grep -q '^Version:'; then
        $sudo apt-get update -qq
    fi
}

# Unpacks a Debian source package (with Debian's patches) into DIR and prints its folder:
# fetch_source PACKAGE DIR. The newest version the mirror holds is taken; where the mirror has
# the upstream tarball but not Debian's part, the upstream sources are used as they are.
fetch_source() {
    local package=$1 sources=$2 version upstream folder
    for version in $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -Vru); do
        upstream=$(echo "${version#*:}" | sed 's/-[^-]*$//')
        folder="$sources/$package-$upstream"
        [ -d "$folder" ] || (cd "$sources" && apt-get source -qq "$package=$version" > /dev/null 2>&1) || true
        if [ ! -d "$folder" ] && [ -f "$sources/${package}_$upstream.orig.tar.gz" ]; then
            mkdir -p "$folder" && tar -xzf "$sources/${package}_$upstream.orig.tar.gz" -C "$folder" --strip-components=1
        fi
        [ -d "$folder" ] && echo "$folder" && return
    done
    echo "Could not fetch the source package $package (is there a deb-src entry?)" >&2
    return 1
}
