#!/usr/bin/env bash
# Cross-builds static libjpeg-turbo and libpng for 64-bit Windows from Debian's source packages
# (with Debian's patches, security fixes included, applied by apt-get source), once, into a cache
# folder: JUCE's bundled copies are removed from Debian's JUCE, and Debian ships neither library
# for MinGW. zlib comes from libz-mingw-w64-dev.
#
# Usage: build-image-libs.sh CACHE_DIR TOOLCHAIN_FILE
# Leaves CACHE_DIR/prefix/{include,lib} and CACHE_DIR/versions.txt. The machine's apt
# configuration is untouched: the deb-src list and apt's state live under CACHE_DIR/apt.
set -euo pipefail

cache="$(mkdir -p "$1" && cd "$1" && pwd)"
toolchain="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
prefix="$cache/prefix"
stamp="$cache/versions.txt"

if [ -f "$stamp" ] && [ -f "$prefix/lib/libjpeg.a" ] && [ -f "$prefix/lib/libpng16.a" ] \
    && [ -f "$prefix/include/jpegint.h" ]; then
    echo "image libraries: cached ($(tr '\n' ' ' < "$stamp"))"
    exit 0
fi

rm -rf "$cache/src" "$cache/build" "$prefix" "$stamp"
mkdir -p "$cache/apt/lists/partial" "$cache/apt/cache/archives/partial" "$cache/src" "$cache/build"

# The same archive a fresh Debian 12 installs from; a mirror can be named in ZP_DEBIAN_MIRROR.
mirror="${ZP_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
security="${ZP_DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cat > "$cache/apt/sources.list" <<LIST
deb-src [signed-by=$keyring] $mirror bookworm main
deb-src [signed-by=$keyring] $mirror bookworm-updates main
deb-src [signed-by=$keyring] $security bookworm-security main
LIST

apt_private=(
    -o "Dir::Etc::SourceList=$cache/apt/sources.list"
    -o "Dir::Etc::SourceParts=$cache/apt/no-parts"
    -o "Dir::State::Lists=$cache/apt/lists"
    -o "Dir::Cache=$cache/apt/cache"
    -o "APT::Sandbox::User=root"
    -o "Debug::NoLocking=1"
)

apt-get "${apt_private[@]}" update -qq

# The newest version the lists name, or the next one down when a mirror does not serve it yet
# (security uploads reach the lists before some mirrors carry the files).
fetch_source() {
    local package="$1" version
    for version in $(apt-cache "${apt_private[@]}" showsrc "$package" | sed -n 's/^Version: //p' | sort -rVu); do
        if (cd "$cache/src" && apt-get "${apt_private[@]}" source -qq "$package=$version" > "$cache/src/$package.log" 2>&1); then
            echo "image libraries: $package $version"
            fetched+=("$package $version")
            return 0
        fi
        echo "image libraries: $package $version not available, trying an older one"
        rm -rf "${cache:?}/src/$package"[-_]*
    done
    cat "$cache/src/$package.log" >&2
    return 1
}

fetched=()
fetch_source libjpeg-turbo
fetch_source libpng1.6

jpeg_src="$(find "$cache/src" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -1)"
png_src="$(find "$cache/src" -maxdepth 1 -type d -name 'libpng1.6-*' | head -1)"
[ -n "$jpeg_src" ] && [ -n "$png_src" ] || { echo "image libraries: source packages missing" >&2; exit 1; }

common=(
    -G Ninja
    -DCMAKE_TOOLCHAIN_FILE="$toolchain"
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX="$prefix"
    -DCMAKE_C_COMPILER_LAUNCHER="$(command -v ccache || true)"
)

# libjpeg: no SIMD (it would need nasm; only the editor's pictures are decoded).
cmake -S "$jpeg_src" -B "$cache/build/jpeg" "${common[@]}" -Wno-dev \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF -DWITH_JAVA=OFF \
    > "$cache/build/jpeg.log"
cmake --build "$cache/build/jpeg" --target install >> "$cache/build/jpeg.log"
# JUCE's loader reads libjpeg's internal declarations too; Debian's -dev package installs them.
cp "$jpeg_src/jpegint.h" "$prefix/include/"
# JUCE includes jpeglib.h inside a namespace of its own, after the Windows headers, and then names
# that namespace's 'boolean'; jconfig.h skips its typedef when rpcndr.h has declared a global one.
# Both are unsigned char, so declaring it unconditionally keeps the structs' layout the library
# was built with.
perl -0pi -e 's/#ifndef __RPCNDR_H__[^\n]*\n(typedef unsigned char boolean;)[^\n]*\n#endif[^\n]*\n/$1\n/' \
    "$prefix/include/jconfig.h"
if grep -q '__RPCNDR_H__' "$prefix/include/jconfig.h" || ! grep -q '^typedef unsigned char boolean;' "$prefix/include/jconfig.h"; then
    echo "image libraries: unexpected jconfig.h, cannot declare boolean" >&2
    exit 1
fi

cmake -S "$png_src" -B "$cache/build/png" "${common[@]}" -Wno-dev \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_FRAMEWORK=OFF \
    -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include \
    -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a > "$cache/build/png.log"
cmake --build "$cache/build/png" --target install >> "$cache/build/png.log"

printf '%s\n' "${fetched[@]}" > "$stamp"
echo "image libraries: built ($(tr '\n' ' ' < "$stamp"))"
