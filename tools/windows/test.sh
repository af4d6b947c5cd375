#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the Windows build (tools/windows/build.sh first): the portable folder loads on
# Windows as it is, the tests pass under wine64 on a virtual X display (one test program at
# a time, in a fresh wine prefix, with only the portable folder on the DLL path), and the
# installer installs, runs and uninstalls (tools/windows/test-installer.sh). Fails when any
# of it fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
tools/install-deps.sh windows
source tools/windows/wine-prefix.sh
qt=$(tools/windows/build-qt.sh | tail -1)
bin=$PWD/build-windows/build/bin
portable=$PWD/build-windows/portable
[ -x "$bin/tivor.exe" ] || { echo "build the Windows program first: tools/windows/build.sh"; exit 1; }

# tivor.exe is a GUI program (no console window) with the version block and icon; the
# other programs and libmdb.dll carry version blocks too (Properties > Details), and the
# programs their manifests (build.sh compares those byte for byte).
exe=$portable/tivor.exe
file "$exe" | grep -q "(GUI)" || { echo "tivor.exe is not a GUI program: $(file "$exe")"; exit 1; }
version_block() { wrestool -x --raw --type=16 "$portable/$1" 2>/dev/null | strings -el; }
for f in tivor.exe:Tivor:1.00 tivor-makedb.exe:Tivor:1.00 tivor-access-reader.exe:Tivor:1.00 \
    libmdb.dll:mdbtools:1.0.1; do
    IFS=: read -r name product version <<<"$f"
    texts=$(version_block "$name")
    grep -qx "$version" <<<"$texts" && grep -qx "$product" <<<"$texts" &&
        grep -qx "$name" <<<"$texts" ||
        { echo "$name lacks its version block (ProductName $product, version $version)"; exit 1; }
    [ "$name" = libmdb.dll ] || wrestool -x --raw --type=24 --name=1 "$portable/$name" | grep -q asInvoker ||
        { echo "$name lacks its manifest"; exit 1; }
done
echo "tivor.exe a GUI program; it, tivor-makedb.exe, tivor-access-reader.exe and libmdb.dll with version blocks, the programs with manifests: ok"

# What a Windows machine would load: the folder itself, and Windows.
tools/windows/check-imports.sh "$portable"

# Tests that cannot mean anything under wine are not built for Windows at all; say which.
echo "not run under wine: tst_crash and tst_backup_kill (kill a process with SIGKILL),"
echo "  tst_reliability (POSIX permissions and file-size limits), tst_longwork (files renamed"
echo "  over, rewritten or removed while SQLite has them open, which Windows refuses), install"
echo "  (the Debian package), and two cases that"
echo "  read our files with Linux programs: tst_exchange's csvMatchesAnIndependentReader"
echo "  (python3) and tst_about's helpFileHoldsItsPages (chmlib's tools), and two that stand"
echo "  POSIX resource limits in for a small memory and a full disk: tst_exchange's"
echo "  aFileOfBlankLinesIsNoBurden and exportOntoAFullDiskSaysWhy"

# The test programs find Qt's plugins beside them, as tivor.exe does in its portable folder,
# and Qt's test library, which the program does not ship; all else comes from the portable
# folder, the only one on the DLL path.
mkdir -p "$bin/platforms" "$bin/imageformats" "$bin/styles"
cp "$qt/plugins/platforms/qwindows.dll" "$bin/platforms/"
for f in qjpeg qgif qico; do cp "$qt/plugins/imageformats/$f.dll" "$bin/imageformats/"; done
cp "$qt/plugins/styles/"*.dll "$bin/styles/" 2>/dev/null || true
cp "$qt/bin/Qt6Test.dll" "$bin/"

prefix=$(new_wine_prefix)
trap 'remove_wine_prefix "$prefix"' EXIT
give_prefix_windows_fonts "$prefix"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPATH=$portable
failed=()
# TIVOR_WINE_TESTS runs only the ones it names.
for t in ${TIVOR_WINE_TESTS:-tst_store tst_scan tst_exchange tst_access tst_location tst_makedb \
    tst_about tst_filedialogs tst_listdrawing tst_layout tst_mainwindow tst_exchangewindow tst_undo \
    tst_meanings tst_paste tst_suggest tst_suggesthint tst_spelling tst_glossary tst_onewindow \
    tst_globalshortcut tst_backup tst_grams}; do
    [ -f "$bin/$t.exe" ] || { echo "missing: $t.exe"; failed+=("$t"); continue; }
    echo "== $t"
    # The results go to a file: wine hands a console program's output to a pipe unreliably.
    status=0
    (cd "$bin" && xvfb-run -a -s "-screen 0 1280x1024x24" \
        timeout 900 /usr/lib/wine/wine64 "$bin/$t.exe" -o "$prefix/$t.txt,txt" >/dev/null 2>&1) ||
        status=$?
    grep -E "^(FAIL!|SKIP|Totals)|Loc:" "$prefix/$t.txt" 2>/dev/null || echo "(no results)"
    [ $status -eq 0 ] || { echo "$t: exit status $status"; failed+=("$t"); }
done
[ ${#failed[@]} -eq 0 ] || { echo "failed under wine: ${failed[*]}"; exit 1; }
echo "every test passed under wine"

echo "== the installer"
tools/windows/test-installer.sh
