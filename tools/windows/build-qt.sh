#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Qt's qtbase for 64-bit Windows from Debian's source package, once: the result is
# kept in the user's cache folder under a name made of Qt's version and the build's flags,
# and reused while both stay the same. Prints the install folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
qt_version=6.4.2
qt_flags="-DBUILD_SHARED_LIBS=ON -DFEATURE_tabletevent=OFF -DFEATURE_sql=OFF -DFEATURE_network=ON -DFEATURE_ssl=OFF -DFEATURE_schannel=OFF -DFEATURE_topleveldomain=OFF -DFEATURE_localserver=ON -DFEATURE_dbus=OFF -DFEATURE_opengl=ON -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF"
cache=${XDG_CACHE_HOME:-$HOME/.cache}/tivor-windows
key=$(printf '%s %s %s' "$qt_version" "$qt_flags" "$(sha1sum "$here/mingw-toolchain.cmake" | cut -c1-40)" | sha1sum | cut -c1-12)
prefix=$cache/qt-$qt_version-$key
if [ -f "$prefix/.complete" ]; then echo "$prefix"; exit 0; fi

src=$cache/src
mkdir -p "$src"
if ! ls "$src"/qt6-base_${qt_version}*.orig.tar.xz >/dev/null 2>&1; then
    "$here/debian-source.sh" bookworm "$src" qt6-base sqlite3
fi
work=$(mktemp -d "$cache/qt-build.XXXXXX")
tar -C "$work" -xf "$src"/qt6-base_${qt_version}*.orig.tar.xz
qtsrc=$(ls -d "$work"/qtbase-* | head -1)
# shellcheck disable=SC2086
cmake -S "$qtsrc" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$here/mingw-toolchain.cmake" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake $qt_flags >&2
cmake --build "$work/build" >&2
cmake --install "$work/build" >&2
touch "$prefix/.complete"
rm -rf "$work"
echo "$prefix"
