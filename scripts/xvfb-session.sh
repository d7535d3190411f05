#!/usr/bin/env bash
# Runs a command on a fresh virtual X display prepared for JUCE's windows:
#   scripts/xvfb-session.sh <command> [args...]
# Without a window manager, JUCE's windows fail (BadAtom) unless the root window already carries
# these atoms; -noreset keeps them alive between client connections.
set -euo pipefail

if [ "${ZP_INSIDE_XVFB:-}" != 1 ]; then
    exec env ZP_INSIDE_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
fi

for atom in WM_PROTOCOLS WM_STATE _NET_WM_WINDOW_TYPE; do
    xprop -root -f "$atom" 8s -set "$atom" x
done

exec "$@"
