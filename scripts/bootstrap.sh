#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine needs to build and test the plug-in. Quick when all is
# present: it only calls apt when a package is missing. Needs root (or sudo) for the install.
# Further packages given as arguments are checked and installed the same way. FluidSynth and two
# small sound fonts (6 MB General MIDI, 45 MB of drum kits) are the reference of the importer's
# comparison test; the 141 MB FluidR3 font is only for its benchmark (bench/import_vs_fluidsynth.sh
# installs it).
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache git
    juce-modules-source fst-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev lld
    xvfb xauth x11-utils libxtst-dev fontconfig-config fonts-dejavu-core
    valgrind
    fluidsynth timgm6mb-soundfont avldrums.lv2-soundfont
    locales
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

if [ ${#missing[@]} -eq 0 ]; then
    echo "bootstrap: all packages present"
else
    echo "bootstrap: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A locale with a decimal comma, so the tests can check that saved numbers ignore the locale.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    echo "bootstrap: generating the de_DE.UTF-8 locale"
    "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
