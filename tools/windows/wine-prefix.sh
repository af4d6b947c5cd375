# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# Sourced by the Windows test scripts: a wine prefix of their own in a temporary folder,
# and its removal. wineserver keeps its socket in /tmp/wine-*/server-<device>-<inode of the
# prefix>: that folder goes with the prefix, and no other.

# Makes a new empty prefix folder and prints it.
new_wine_prefix() { mktemp -d "${TMPDIR:-/tmp}/tivor-wine.XXXXXX"; }

# Ends the prefix's wine processes and removes it with its wineserver's socket folder.
remove_wine_prefix() {
    local prefix=$1 device inode server
    [ -d "$prefix" ] || return 0
    read -r device inode < <(stat -c '%d %i' "$prefix")
    server=$(printf 'server-%x-%x' "$device" "$inode")
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX=$prefix wineserver -w >/dev/null 2>&1 || true
    for d in /tmp/wine-*/"$server"; do [ -d "$d" ] && rm -rf "$(dirname "$d")"; done
    rm -rf "$prefix"
}

# Gives the prefix the faces Windows has and the windows ask for: wine's own Tahoma, MS Sans
# Serif and symbol faces in its Fonts folder (this wine registers only its bitmap ones), and
# Arial as its metric twin Liberation Sans, so that text measures as it does on Windows
# (unfound, Qt falls back to the first face it lists, here DejaVu Math TeX Gyre).
give_prefix_windows_fonts() {
    local prefix=$1 fonts
    WINEPREFIX=$prefix WINEDEBUG=-all /usr/lib/wine/wine64 wineboot -u >/dev/null 2>&1 || true
    fonts=$prefix/drive_c/windows/Fonts
    mkdir -p "$fonts"
    cp /usr/share/wine/fonts/*.ttf "$fonts/"
    for face in Arial "Arial Black"; do
        WINEPREFIX=$prefix WINEDEBUG=-all /usr/lib/wine/wine64 reg add \
            'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d "Liberation Sans" /f >/dev/null 2>&1
    done
    WINEPREFIX=$prefix WINEDEBUG=-all wineserver -w >/dev/null 2>&1 || true
}
