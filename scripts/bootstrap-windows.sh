#!/usr/bin/env bash
# Installs what the Windows cross-build and its Wine test need on top of scripts/bootstrap.sh:
# the MinGW-w64 cross compiler (POSIX threads flavour, which JUCE's std::thread use needs), zlib
# for MinGW, the tools to unpack Debian's source packages of libjpeg-turbo and libpng, and Wine.
# Quick when all is present: it only calls apt when a package is missing.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

exec "$root/scripts/bootstrap.sh" \
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
    libz-mingw-w64-dev \
    dpkg-dev xz-utils \
    wine wine64 xvfb xauth
