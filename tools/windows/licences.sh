#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Puts the licence texts of everything the Windows program ships beside it into one folder,
# each taken from the very sources it was built from: Qt's from Debian's qt6-base source
# tarball (Qt's own licences and those of the code Qt bundles into the DLLs and plugins we
# ship), the MinGW-w64 runtime's, winpthreads', GCC's and zlib's from the Debian packages
# whose DLLs are copied, libmdb's from mdbtools, hunspell's from its source and the spelling
# dictionaries' from their Debian packages. THIRD-PARTY.txt says which text covers what.
# Usage: tools/windows/licences.sh QT_TARBALL LIBMDB_COPYING DEST HUNSPELL_MPL EN_US_COPYRIGHT ID_COPYRIGHT
set -euo pipefail
tarball=$1 mdb_copying=$2 dest=$3 hunspell_mpl=$4 en_us_copyright=$5 id_copyright=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$dest"

# The shipped text, and the files of Qt's source it is made of, one after another.
qt_texts=(
    "LGPL-3.0.txt LICENSES/LGPL-3.0-only.txt"
    "GPL-3.0.txt LICENSES/GPL-3.0-only.txt"
    "GPL-2.0.txt LICENSES/GPL-2.0-or-later.txt"
    "freetype.txt src/3rdparty/freetype/LICENSE.txt src/3rdparty/freetype/BDF-LICENSE.txt src/3rdparty/freetype/PCF-LICENSE.txt src/3rdparty/freetype/ZLIB-LICENSE.txt"
    "harfbuzz.txt src/3rdparty/harfbuzz-ng/COPYING"
    "libpng.txt src/3rdparty/libpng/LICENSE"
    "libjpeg-turbo.txt src/3rdparty/libjpeg/COPYRIGHT.txt src/3rdparty/libjpeg/LICENSE src/3rdparty/libjpeg/ijg-license.txt src/3rdparty/libjpeg/zlib-license.txt"
    "pcre2.txt src/3rdparty/pcre2/LICENCE src/3rdparty/pcre2/LICENCE-SLJIT"
    "double-conversion.txt src/3rdparty/double-conversion/LICENSE"
    "md4c.txt src/3rdparty/md4c/LICENSE.md"
    "tinycbor.txt src/3rdparty/tinycbor/LICENSE"
    "easing.txt src/3rdparty/easing/LICENSE"
    "blake2.txt src/3rdparty/blake2/COPYING"
    "sha3.txt src/3rdparty/sha3/BRG_ENDIAN_LICENSE src/3rdparty/sha3/CC0_LICENSE"
    "rfc6234.txt src/3rdparty/rfc6234/LICENSE"
    "siphash.txt src/corelib/tools/LICENSE.siphash"
    "unicode.txt src/corelib/text/UNICODE_LICENSE.txt"
    "khronos.txt src/gui/opengl/KHRONOS_LICENSE.txt"
    "imagescale.txt src/gui/painting/QIMAGETRANSFORM_LICENSE.txt"
    "x-consortium.txt src/gui/painting/XCONSORTIUM_LICENSE.txt"
    "aglfn.txt src/gui/text/AGLFN_LICENSE.txt"
    "srgb-profile.txt src/3rdparty/icc/LICENSE.txt"
    "webgradients.txt util/gradientgen/WEBGRADIENTS_LICENSE.txt"
)
members=()
for entry in "${qt_texts[@]}"; do
    read -r -a parts <<<"$entry"
    for f in "${parts[@]:1}"; do members+=("qtbase-everywhere-src-*/$f"); done
done
tar -C "$work" -xf "$tarball" --wildcards "${members[@]}"
qt=$(ls -d "$work"/qtbase-everywhere-src-*)
for entry in "${qt_texts[@]}"; do
    read -r -a parts <<<"$entry"
    out=$dest/${parts[0]}
    : >"$out"
    for f in "${parts[@]:1}"; do
        [ -s "$out" ] && printf '\n----\n\n' >>"$out"
        cat "$qt/$f" >>"$out"
    done
done

# The Debian packages' own statements, complete: the MinGW-w64 runtime (its startup code is
# in every program and DLL) and winpthreads, and zlib.
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$dest/mingw-w64-runtime.txt"
cp /usr/share/doc/libz-mingw-w64/copyright "$dest/zlib.txt"
# The GCC runtime (libgcc_s_seh-1.dll, libstdc++-6.dll): GPL 3 with this exception, taken
# from the statement of the package those DLLs come from.
sed -n '/^GCC RUNTIME LIBRARY EXCEPTION$/,/^requirements of the license of GCC\.$/p' \
    /usr/share/doc/gcc-mingw-w64-base/copyright >"$dest/gcc-runtime-library-exception.txt"
grep -q "^2. No Weakening of GCC Copyleft" "$dest/gcc-runtime-library-exception.txt" &&
    grep -q "^requirements of the license of GCC\.$" "$dest/gcc-runtime-library-exception.txt" ||
    { echo "the GCC Runtime Library Exception was not found whole"; exit 1; }
cp "$mdb_copying" "$dest/libmdb-LGPL-2.txt"
cp "$hunspell_mpl" "$dest/hunspell-MPL-1.1.txt"
cp "$en_us_copyright" "$dest/hunspell-en-us.txt"
cp "$id_copyright" "$dest/hunspell-id.txt"

for f in "$dest"/*; do [ -s "$f" ] || { echo "empty licence text: $f"; exit 1; }; done
