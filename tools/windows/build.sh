#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds the Windows program with MinGW-w64 and puts it together in build-windows/:
#   portable/                 tivor.exe, tivor-makedb.exe, Tivor.mdb, help.chm and every DLL
#                             and plugin they need: copy the folder anywhere and it runs
#   Tivor-1.00-portable.zip   the same folder as a .zip, unpacking to Tivor-1.00\
#   Tivor-1.00-setup.exe      the installer (for all users or for the user alone, Start menu,
#                             an uninstaller that removes exactly the files it installed)
# Qt (qtbase), SQLite, libmdb and hunspell are built once and kept in the user's cache folder,
# with the spelling dictionaries' packages.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
tools/install-deps.sh windows
jobs=${TIVOR_JOBS:-$(nproc)}

qt=$(tools/windows/build-qt.sh | tail -1)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/tivor-windows

# SQLite's amalgamation, made from Debian's source package and compiled for Windows, with
# the column metadata that the store asks about the Id column (as Debian's library has it).
sqlite=$cache/sqlite-3.40.1-column-metadata
if [ ! -f "$sqlite/.complete" ]; then
    work=$(mktemp -d "$cache/sqlite-build.XXXXXX")
    tar -C "$work" -xf "$cache"/src/sqlite3_3.40.1.orig.tar.xz
    (cd "$work"/sqlite3-3.40.1 && ./configure >/dev/null && make -j"$jobs" sqlite3.c >/dev/null)
    mkdir -p "$sqlite/include" "$sqlite/lib"
    x86_64-w64-mingw32-gcc-posix -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_DQS=0 \
        -DSQLITE_ENABLE_COLUMN_METADATA \
        -c "$work"/sqlite3-3.40.1/sqlite3.c -o "$work/sqlite3.o"
    x86_64-w64-mingw32-ar rcs "$sqlite/lib/libsqlite3.a" "$work/sqlite3.o"
    cp "$work"/sqlite3-3.40.1/sqlite3.h "$sqlite/include/"
    rm -rf "$work"
    touch "$sqlite/.complete"
fi

# libmdb for the Access reader, from Debian's mdbtools source package: trixie's 1.0.1, as
# bookworm's tarball is gone from the mirror. The tarball is checked against the hash below
# before anything in it is built.
mdb_tarball=$cache/src/mdbtools_1.0.1.orig.tar.gz
mdb_sha256=750cbf793bf5b7e296fdc359124393a0aef89ee663b7741ba4b1ca2ce30b3b37
mdb_key=$(cat tools/windows/libmdb/CMakeLists.txt tools/windows/libmdb/winiconv.c \
    tools/windows/libmdb/include/iconv.h tools/windows/libmdb/libmdb.rc \
    tools/windows/mingw-toolchain.cmake | sha1sum | cut -c1-12)
mdb=$cache/mdbtools-1.0.1-$mdb_key
if [ ! -f "$mdb/.complete" ]; then
    # Only the tarball is needed; the package's other files may be missing from the mirror.
    [ -f "$mdb_tarball" ] || tools/windows/debian-source.sh trixie "$cache/src" mdbtools || true
    echo "$mdb_sha256  $mdb_tarball" | sha256sum -c --quiet - ||
        { echo "mdbtools source missing or not the expected one: $mdb_tarball"; exit 1; }
    work=$(mktemp -d "$cache/mdb-build.XXXXXX")
    tar -C "$work" -xzf "$mdb_tarball"
    cmake -S tools/windows/libmdb -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/tools/windows/mingw-toolchain.cmake" \
        -DMDB_SOURCE="$work/mdbtools-1.0.1" -DCMAKE_INSTALL_PREFIX="$mdb" >/dev/null
    cmake --build "$work/build" >/dev/null
    cmake --install "$work/build" >/dev/null
    rm -rf "$work"
    touch "$mdb/.complete"
fi

# hunspell for the spelling of the editor's boxes, from Debian's hunspell source package
# (bookworm's 1.7.1, its original tarball), checked against the hash below before anything in
# it is built; a static library inside tivor.exe.
hun_tarball=$cache/src/hunspell_1.7.1.orig.tar.gz
hun_sha256=b2d9c5369c2cc7f321cb5983fda2dbf007dce3d9e17519746840a6f0c4bf7444
hun_key=$(cat tools/windows/hunspell/CMakeLists.txt tools/windows/mingw-toolchain.cmake |
    sha1sum | cut -c1-12)
hun=$cache/hunspell-1.7.1-$hun_key
if [ ! -f "$hun/.complete" ]; then
    [ -f "$hun_tarball" ] || tools/windows/debian-source.sh bookworm "$cache/src" hunspell || true
    echo "$hun_sha256  $hun_tarball" | sha256sum -c --quiet - ||
        { echo "hunspell source missing or not the expected one: $hun_tarball"; exit 1; }
    work=$(mktemp -d "$cache/hunspell-build.XXXXXX")
    tar -C "$work" -xzf "$hun_tarball"
    cmake -S tools/windows/hunspell -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/tools/windows/mingw-toolchain.cmake" \
        -DHUNSPELL_SOURCE="$work/hunspell-1.7.1" -DCMAKE_INSTALL_PREFIX="$hun" >/dev/null
    cmake --build "$work/build" >/dev/null
    cmake --install "$work/build" >/dev/null
    rm -rf "$work"
    touch "$hun/.complete"
fi

# The dictionaries the boxes are checked with (en_US, id_ID), from Debian's own packages of
# them, downloaded here (never this machine's installed ones) and checked against these hashes.
dictionaries=(
    "hunspell-en-us 1:2020.12.07-2 04fdf8f6d3171d72980e8ebe4cb1a00c8100e609025cabb65dfb8f7170e65e07"
    "hunspell-id 1:7.5.0-1 8b81edcfd868ede25b1f068a7b3982e2965376de566d11886d22d06e4cfce809"
)
dict_debs=$cache/src/dictionaries
mkdir -p "$dict_debs"
for entry in "${dictionaries[@]}"; do
    read -r package version sha <<<"$entry"
    deb=$dict_debs/${package}_${version/:/%3a}_all.deb
    [ -f "$deb" ] || (cd "$dict_debs" && apt-get download "$package=$version" >/dev/null)
    echo "$sha  $deb" | sha256sum -c --quiet - ||
        { echo "$package $version missing or not the expected one: $deb"; exit 1; }
done

out=$root/build-windows
# Qt's own toolchain file would chain to the MinGW one of the checkout that built the cached
# Qt, which may be gone: this checkout's is given instead (the same file, by the cache key).
"$qt/bin/qt-cmake" -S . -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/tools/windows/mingw-toolchain.cmake" \
    -DTIVOR_LIBMDB_PREFIX="$mdb" -DTIVOR_HUNSPELL_PREFIX="$hun" \
    -DCMAKE_AUTORCC_OPTIONS=--no-zstd -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/lib/wine/wine64 \
    -DSQLite3_INCLUDE_DIR="$sqlite/include" -DSQLite3_LIBRARY="$sqlite/lib/libsqlite3.a" \
    -DTIVOR_BUILD_BENCH=OFF -DTIVOR_INSTALL_MARKER=OFF >/dev/null
export WINEPATH="$qt/bin;/usr/lib/gcc/x86_64-w64-mingw32/12-posix;/usr/x86_64-w64-mingw32/lib"
export WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$cache/wineprefix}
# The build runs tivor-makedb.exe under wine; its wineserver, and the socket folder it keeps
# in /tmp/wine-*/server-<device>-<inode of the prefix>, go when the build ends.
stop_wine() {
    [ -d "$WINEPREFIX" ] || return 0
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    local server
    server=$(printf 'server-%x-%x' $(stat -c '%d %i' "$WINEPREFIX"))
    for d in /tmp/wine-*/"$server"; do [ -d "$d" ] && rm -rf "$(dirname "$d")"; done
    return 0
}
trap stop_wine EXIT
cmake --build "$out/build" -j"$jobs"
# The manifest is in tivor.exe, byte for byte, where Windows looks for it: resource 1 of
# type 24 (RT_MANIFEST).
for program in tivor tivor-makedb tivor-access-reader; do
    wrestool -x --raw --type=24 --name=1 "$out/build/bin/$program.exe" |
        cmp - "resources/$program.exe.manifest" ||
        { echo "$program.exe lacks its manifest (RT_MANIFEST 1)"; exit 1; }
done
# The Access reader's library, beside it for the tests as in the portable folder.
cp "$mdb/bin/libmdb.dll" "$out/build/bin/"

# The portable folder: what cmake --install gives, the command-line maker, and the DLLs.
portable=$out/portable
rm -rf "$portable"
cmake --install "$out/build" --prefix "$portable" >/dev/null
app=$portable/bin
cp "$out/build/bin/tivor-makedb.exe" "$app/"
for dll in Qt6Core Qt6Gui Qt6Widgets Qt6Network; do cp "$qt/bin/$dll.dll" "$app/"; done
mkdir -p "$app/platforms" "$app/styles" "$app/imageformats"
cp "$qt/plugins/platforms/qwindows.dll" "$app/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$app/styles/" 2>/dev/null || true
for f in qjpeg qgif qico; do cp "$qt/plugins/imageformats/$f.dll" "$app/imageformats/"; done
cp /usr/lib/gcc/x86_64-w64-mingw32/12-posix/{libgcc_s_seh-1.dll,libstdc++-6.dll} "$app/"
cp /usr/x86_64-w64-mingw32/lib/{libwinpthread-1.dll,zlib1.dll} "$app/"
cp "$mdb/bin/libmdb.dll" "$app/"
# The spelling dictionaries, in the folder tivor.exe looks in, and their packages' statements.
mkdir -p "$app/hunspell" "$out/dictionaries"
for entry in "${dictionaries[@]}"; do
    read -r package version sha <<<"$entry"
    dpkg-deb -x "$dict_debs/${package}_${version/:/%3a}_all.deb" "$out/dictionaries/$package"
done
for language in en_US id_ID; do
    cp "$out"/dictionaries/*/usr/share/hunspell/$language.{aff,dic} "$app/hunspell/"
done
# The licence texts, from the sources built; THIRD-PARTY.txt names which covers what.
qt_tarball=$(ls "$cache"/src/qt6-base_*.orig.tar.xz 2>/dev/null | head -1 || true)
if [ -z "$qt_tarball" ]; then
    tools/windows/debian-source.sh bookworm "$cache/src" qt6-base
    qt_tarball=$(ls "$cache"/src/qt6-base_*.orig.tar.xz | head -1)
fi
tools/windows/licences.sh "$qt_tarball" "$mdb/share/libmdb-COPYING.LIB.txt" "$app/licences" \
    "$hun/share/hunspell-COPYING.MPL.txt" \
    "$out/dictionaries/hunspell-en-us/usr/share/doc/hunspell-en-us/copyright" \
    "$out/dictionaries/hunspell-id/usr/share/doc/hunspell-id/copyright"
rm -rf "$out/dictionaries"
cp "$root/packaging/windows/THIRD-PARTY.txt" "$app/"
version_of() { dpkg-query -W -f='${source:Package} ${source:Version} (binary package ${Package} ${Version})' "$1"; }
{
    printf '\nThe sources these files were built from\n---------------------------------------\n\n'
    printf 'Qt: %s, as it is in Debian'"'"'s qt6-base source package, unpatched\n' "$(basename "$qt_tarball")"
    printf '  (SHA-256 %s)\n' "$(sha256sum "$qt_tarball" | cut -d' ' -f1)"
    printf 'libmdb: %s of Debian'"'"'s mdbtools source package\n  (SHA-256 %s)\n' \
        "$(basename "$mdb_tarball")" "$mdb_sha256"
    printf 'hunspell: %s of Debian'"'"'s hunspell source package, unpatched\n  (SHA-256 %s)\n' \
        "$(basename "$hun_tarball")" "$hun_sha256"
    for entry in "${dictionaries[@]}"; do
        read -r package version sha <<<"$entry"
        printf 'hunspell/: Debian'"'"'s binary package %s %s, as it is\n  (SHA-256 %s)\n' \
            "$package" "$version" "$sha"
    done
    printf 'The GCC runtime: Debian'"'"'s source package %s\n' "$(version_of gcc-mingw-w64-x86-64-posix-runtime)"
    printf 'The MinGW-w64 runtime and winpthreads: Debian'"'"'s source package %s\n' "$(version_of mingw-w64-x86-64-dev)"
    printf 'zlib: Debian'"'"'s source package %s\n' "$(version_of libz-mingw-w64)"
    printf '\nDebian keeps every version of its source packages at https://snapshot.debian.org/.\n'
} >>"$app/THIRD-PARTY.txt"
named=$(grep -o 'licences\\[A-Za-z0-9.-]*\.txt' "$app/THIRD-PARTY.txt" | sed 's/.*\\//' | sort -u)
present=$(ls "$app/licences" | sort)
[ "$named" = "$present" ] || { echo "THIRD-PARTY.txt and the licences folder differ:"
    diff <(echo "$named") <(echo "$present") || true; exit 1; }
x86_64-w64-mingw32-strip "$app"/*.exe "$app"/*.dll "$app"/*/*.dll
# One flat folder: everything beside tivor.exe.
mv "$app"/* "$portable/" && rmdir "$app"
rm -rf "$portable/lib" "$portable/include" "$portable/share"

# The lists of what the installer writes and the uninstaller removes, made from the portable
# folder: the uninstaller removes those files and no others, then each of their folders that
# is left empty, the deepest first.
nsis=$out/nsis
rm -rf "$nsis" && mkdir -p "$nsis"
mapfile -t files < <(cd "$portable" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
for f in "${files[@]}"; do
    case $portable/$f in *[\"\$\`\\]*) echo "a file name NSIS would misread: $portable/$f"; exit 1 ;; esac
done
{
    folder=/  # no folder of the list: the first file sets the output folder
    for f in "${files[@]}"; do
        d=$(dirname "$f")
        [ "$d" = . ] && d=
        if [ "$d" != "$folder" ]; then
            echo "SetOutPath \"\$INSTDIR${d:+\\${d//\//\\}}\""
            folder=$d
        fi
        echo "File \"$portable/$f\""
    done
} >"$nsis/installed-files.nsh"
{
    for f in "${files[@]}"; do echo "!insertmacro TIVOR_REMOVE_FILE \"${f//\//\\}\""; done
    (cd "$portable" && find . -mindepth 1 -type d | sed 's|^\./||' | awk -F/ '{ print NF "\t" $0 }' |
        LC_ALL=C sort -k1,1nr -k2 | cut -f2) | while read -r d; do
        echo "!insertmacro TIVOR_REMOVE_FOLDER \"${d//\//\\}\""
    done
} >"$nsis/removed-files.nsh"
size_kb=$(( ($(cd "$portable" && cat "${files[@]}" | wc -c) + 1023) / 1024 ))

# The installer: the same files, with the install marker, so that each user's words live
# in their own AppData\Local\tivor\Tivor.mdb.
version=1.00
makensis -V2 -DVERSION=$version -DSIZE_KB=$size_kb -DFILES="$nsis/installed-files.nsh" \
    -DREMOVED="$nsis/removed-files.nsh" -DMARKER="$root/packaging/Tivor.installed" \
    -DICON="$root/resources/tivor.ico" -DLICENSE="$root/LICENSE" \
    -DOUTFILE="$out/Tivor-$version-setup.exe" "$root/packaging/windows/tivor.nsi"

# The portable folder as a .zip, which unpacks to a folder named with the version: unpacked
# beside an older one, it cannot replace the words in that one's Tivor.mdb.
zip=$out/Tivor-$version-portable.zip
staging=$out/zip-staging
rm -rf "$staging" "$zip" && mkdir -p "$staging"
cp -a "$portable" "$staging/Tivor-$version"
(cd "$staging" && cmake -E tar cf "$zip" --format=zip "Tivor-$version")
rm -rf "$staging"
echo "$portable"
echo "$zip"
echo "$out/Tivor-$version-setup.exe"
