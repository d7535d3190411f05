#!/usr/bin/env bash
# Installs what the Windows cross-build and its Wine test need on top of scripts/bootstrap.sh:
# the MinGW-w64 cross compiler (POSIX threads flavour, which JUCE's std::thread use needs), zlib
# for MinGW, the tools to unpack Debian's source packages of libjpeg-turbo and libpng, and Wine.
# Quick when all is present: it only calls apt when a package is missing.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/bootstrap.sh"

packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    libz-mingw-w64-dev
    dpkg-dev xz-utils
    wine wine64 xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "bootstrap-windows: all packages present"
    exit 0
fi

echo "bootstrap-windows: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
