#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The installer as a user meets it, in a fresh wine prefix of its own (removed afterwards):
# a silent install puts the portable folder's files, the install marker and an uninstaller
# under Program Files, a Start-menu entry and the uninstall entry in the 64-bit registry;
# the installed tivor.exe starts, and a word saved in it lands in the user's own
# AppData\Local\tivor\Tivor.mdb; a silent uninstall removes all it installed and keeps that
# file. Any step that fails fails the script. Run by tools/windows/test.sh.
set -euo pipefail
if [ "${TIVOR_UNDER_XVFB:-}" != 1 ]; then
    TIVOR_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$(realpath "$0")" "$@"
fi
cd "$(dirname "$0")/../.."
source tools/windows/wine-prefix.sh
portable=$PWD/build-windows/portable
setup=$PWD/build-windows/Tivor-1.00-setup.exe
[ -f "$setup" ] || { echo "build the installer first: tools/windows/build.sh"; exit 1; }

prefix=$(new_wine_prefix)
trap 'remove_wine_prefix "$prefix"' EXIT
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset WINEPATH
wine=/usr/lib/wine/wine64
fail() { echo "installer: $*"; exit 1; }
"$wine" wineboot -i >/dev/null 2>&1
wineserver -w

# wine brings DLLs of its own, zlib1.dll among them, that would stand in for one missing
# from the folder: the installed tivor.exe is given none of them.
for dll in $(tools/windows/check-imports.sh --own "$portable"); do
    "$wine" reg add 'HKCU\Software\Wine\AppDefaults\tivor.exe\DllOverrides' \
        /v "${dll%.*}" /d native /f >/dev/null
done

status=0
"$wine" "$setup" /S >/dev/null 2>&1 || status=$?
wineserver -w
[ $status -eq 0 ] || fail "the silent install ended with status $status"
program="$prefix/drive_c/Program Files/Tivor"
[ -d "$program" ] || fail "nothing was installed under Program Files"
while read -r f; do
    cmp -s "$portable/$f" "$program/$f" || fail "$f is missing or differs"
done < <(cd "$portable" && find . -type f)
for f in Tivor.installed Uninstall.exe; do [ -f "$program/$f" ] || fail "$f is missing"; done
link="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tivor/Tivor.lnk"
[ -f "$link" ] || fail "no Start-menu entry"
strings -el "$link" | grep -qiF 'C:\Program Files\Tivor\tivor.exe' ||
    fail "the Start-menu entry does not start C:\\Program Files\\Tivor\\tivor.exe"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tivor'
"$wine" reg query "$uninstall_key" /v UninstallString 2>/dev/null | grep -qF 'Uninstall.exe' ||
    fail "no uninstall entry in the 64-bit registry"
echo "silent install: $(cd "$program" && find . -type f | wc -l) files under Program Files, Start-menu entry, uninstall entry: ok"

word=zzinstalled meaning="saved in the installed program"
tools/windows/save-a-word.sh 'C:\Program Files\Tivor\tivor.exe' "$word" "$meaning" ||
    fail "the installed tivor.exe did not save a word"
mapfile -t own < <(find "$prefix/drive_c/users" -path '*/AppData/Local/tivor/Tivor.mdb')
[ ${#own[@]} -eq 1 ] || fail "expected one user's Tivor.mdb under AppData\\Local\\tivor, found ${#own[@]}"
count() { sqlite3 -readonly "$1" "SELECT count(*) FROM EngToMalay $2"; }
[ "$(count "${own[0]}" "WHERE Istilah = '$word' AND IstilahDesc = '$meaning'")" = 1 ] ||
    fail "the saved word is not in the user's Tivor.mdb"
[ "$(count "${own[0]}" "")" = $(($(count "$portable/Tivor.mdb" "") + 1)) ] ||
    fail "the user's Tivor.mdb is not the bundled dictionary and the saved word"
cmp -s "$portable/Tivor.mdb" "$program/Tivor.mdb" || fail "the installed bundled dictionary changed"
echo "the installed tivor.exe starts and saves a word in AppData\\Local\\tivor\\Tivor.mdb: ok"

kept=$prefix/kept.mdb  # outside drive_c, and removed with the prefix
cp "${own[0]}" "$kept"
"$wine" 'C:\Program Files\Tivor\Uninstall.exe' /S >/dev/null 2>&1 ||
    fail "the silent uninstall failed to start"
wineserver -w  # the uninstaller runs on from a copy of itself
left=$(find "$program" 2>/dev/null || true)
[ -z "$left" ] || fail "the uninstall left $left"
[ ! -e "$link" ] || fail "the uninstall left the Start-menu entry"
! "$wine" reg query "$uninstall_key" >/dev/null 2>&1 || fail "the uninstall left its registry entry"
cmp -s "$kept" "${own[0]}" || fail "the uninstall changed or removed the user's Tivor.mdb"
echo "silent uninstall removes the program and keeps the user's Tivor.mdb: ok"
