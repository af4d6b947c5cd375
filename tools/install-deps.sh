#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what Tivor needs to build, run and test on Debian 12.
# "run" adds the help viewer; "test" adds what the tests read the help file with;
# "windows" adds the cross-compiler, wine and NSIS for tools/windows/.
set -euo pipefail
packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev libsqlite3-dev zlib1g-dev sqlite3
    mdbtools-dev
    libhunspell-dev hunspell-en-us hunspell-id
    libbenchmark-dev
    dict-freedict-eng-ind
    fonts-liberation2 fonts-wine
    fp-utils
)
case "${1:-}" in
    run) packages+=(xchm xdg-utils) ;;
    windows) packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
                        binutils-mingw-w64-x86-64 libz-mingw-w64-dev wine wine64 nsis
                        xvfb xauth tcl icoutils xdotool) ;;
    test) packages+=(libchm-bin clang libclang-rt-14-dev desktop-file-utils appstream dpkg-dev file lintian python3) ;;
esac
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
