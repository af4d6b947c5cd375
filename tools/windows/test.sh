#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the Windows build's tests (tools/windows/build.sh first) under wine64 on a virtual X
# display, one test program at a time, in a fresh wine prefix; fails when any fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
tools/install-deps.sh windows
qt=$(tools/windows/build-qt.sh | tail -1)
bin=$PWD/build-windows/build/bin
[ -x "$bin/tivor.exe" ] || { echo "build the Windows program first: tools/windows/build.sh"; exit 1; }

# tivor.exe is a GUI program (no console window) with the version block and icon.
exe=$PWD/build-windows/portable/tivor.exe
file "$exe" | grep -q "(GUI)" || { echo "tivor.exe is not a GUI program: $(file "$exe")"; exit 1; }
texts=$(strings -el "$exe")
grep -qx "1.00" <<<"$texts" && grep -qx "Tivor" <<<"$texts" ||
    { echo "tivor.exe lacks its version block"; exit 1; }
echo "tivor.exe: a GUI program with ProductName Tivor, version 1.00: ok"

# Tests that cannot mean anything under wine are not built for Windows at all; say which.
echo "not run under wine: tst_crash (kills a process with SIGKILL), tst_reliability (POSIX"
echo "  permissions and file-size limits), install (the Debian package)"

# The test programs find Qt's plugins beside them, as tivor.exe does in its portable folder.
mkdir -p "$bin/platforms" "$bin/imageformats" "$bin/styles"
cp "$qt/plugins/platforms/qwindows.dll" "$bin/platforms/"
for f in qjpeg qgif qico; do cp "$qt/plugins/imageformats/$f.dll" "$bin/imageformats/"; done
cp "$qt/plugins/styles/"*.dll "$bin/styles/" 2>/dev/null || true

prefix=$(mktemp -d)
# wineserver keeps its socket in /tmp/wine-*/server-<device>-<inode of the prefix>: that
# folder goes with the prefix, and no other.
server=$(printf 'server-%x-%x' $(stat -c '%d %i' "$prefix"))
cleanup() {
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX=$prefix wineserver -w >/dev/null 2>&1 || true
    for d in /tmp/wine-*/"$server"; do [ -d "$d" ] && rm -rf "$(dirname "$d")"; done
    rm -rf "$prefix"
}
trap cleanup EXIT
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPATH="$qt/bin;/usr/lib/gcc/x86_64-w64-mingw32/12-posix;/usr/x86_64-w64-mingw32/lib"
failed=()
# TIVOR_WINE_TESTS runs only the ones it names.
for t in ${TIVOR_WINE_TESTS:-tst_store tst_scan tst_exchange tst_access tst_location tst_makedb \
    tst_about tst_listdrawing tst_layout tst_mainwindow}; do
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
