#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts a Windows tivor.exe under wine on the X display of the caller, types a word and its
# meaning into the editor and presses Save with the keyboard, as a user would, then closes
# the window with Alt+F4. Fails when the window does not show within a minute, or the
# program does not end by itself with status 0 within a minute after.
# Usage (under Xvfb, with WINEPREFIX set): tools/windows/save-a-word.sh 'C:\...\tivor.exe' WORD MEANING
set -euo pipefail
exe=$1 word=$2 meaning=$3

/usr/lib/wine/wine64 "$exe" >/dev/null 2>&1 &
pid=$!
window=
for _ in $(seq 120); do
    window=$(xdotool search --onlyvisible --name '^Tivor$' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.5
done
if [ -z "$window" ]; then
    kill $pid 2>/dev/null || true
    echo "tivor.exe showed no window"
    exit 1
fi
# The editor's word box has the focus when the window opens; Tab goes on to the meaning,
# then to Save, which Enter presses.
xdotool windowfocus --sync "$window"
sleep 1  # the window takes in its activation before the keys
xdotool type --delay 30 "$word"
xdotool key --delay 100 Tab
xdotool type --delay 30 "$meaning"
xdotool key --delay 100 Tab Return
sleep 1
xdotool key alt+F4
for _ in $(seq 120); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.5
done
if kill -0 $pid 2>/dev/null; then
    kill $pid 2>/dev/null || true
    echo "tivor.exe did not end after Alt+F4"
    exit 1
fi
status=0
wait $pid || status=$?
[ $status -eq 0 ] || { echo "tivor.exe ended with status $status"; exit 1; }
