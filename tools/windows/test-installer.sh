#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The installer and the .zip as a user meets them, in a fresh wine prefix of its own (removed
# afterwards):
# - the .zip unpacks to the portable folder, file for file;
# - the installer's manifest asks for no more rights than the user has, and declares DPI
#   awareness; on a Windows older than 10 version 1607 it refuses, installing nothing;
# - a silent install for all users puts the portable folder's files, the install marker and
#   an uninstaller under Program Files, a Start-menu entry and the uninstall entry in the
#   64-bit registry; the installed tivor.exe starts, and a word saved in it lands in the
#   user's own AppData\Local\tivor\Tivor.mdb;
# - with that Tivor running, installing and uninstalling are refused and change nothing;
# - over a newer Tivor, a silent install is refused unless given /DOWNGRADE;
# - a silent uninstall removes all it installed and keeps that file;
# - installed into a folder holding other files, the uninstall leaves those files alone;
# - "for me only" (/CurrentUser) installs into AppData\Local\Programs\Tivor with the
#   uninstall entry under HKCU, and writes nothing outside the user's own files and registry.
# Any step that fails fails the script. Run by tools/windows/test.sh.
set -euo pipefail
if [ "${TIVOR_UNDER_XVFB:-}" != 1 ]; then
    TIVOR_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$(realpath "$0")" "$@"
fi
cd "$(dirname "$0")/../.."
source tools/windows/wine-prefix.sh
portable=$PWD/build-windows/portable
setup=$PWD/build-windows/Tivor-1.00-setup.exe
zip=$PWD/build-windows/Tivor-1.00-portable.zip
[ -f "$setup" ] && [ -f "$zip" ] || { echo "build the installer first: tools/windows/build.sh"; exit 1; }

prefix=$(new_wine_prefix)
trap 'remove_wine_prefix "$prefix"' EXIT
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset WINEPATH
wine=/usr/lib/wine/wine64
fail() { echo "installer: $*"; exit 1; }

# The .zip holds the portable folder, in a folder named with the version, and nothing else.
mkdir "$prefix/unzipped"
(cd "$prefix/unzipped" && cmake -E tar xf "$zip")
[ "$(ls "$prefix/unzipped")" = Tivor-1.00 ] || fail "the .zip does not hold one folder Tivor-1.00"
diff -r "$portable" "$prefix/unzipped/Tivor-1.00" >/dev/null || fail "the .zip differs from the portable folder"
rm -rf "$prefix/unzipped"
echo "the .zip unpacks to Tivor-1.00, the portable folder file for file: ok"

# What wine cannot show: Windows starts the installer with the user's own rights (an
# administrator is asked to elevate, anyone else is not), and does not scale it as a bitmap.
manifest=$(wrestool -x --raw --type=24 "$setup")
grep -q 'requestedExecutionLevel level="highestAvailable"' <<<"$manifest" ||
    fail "the installer's manifest does not ask for the highest rights the user has"
grep -q '<dpiAware[^>]*>true</dpiAware>' <<<"$manifest" || fail "the installer's manifest does not declare DPI awareness"
echo "the installer's manifest: the user's own rights (highestAvailable), DPI aware: ok"

"$wine" wineboot -i >/dev/null 2>&1
# This wine presents itself as Windows 7 unless told otherwise; Tivor needs Windows 10.
"$wine" winecfg /v win10 >/dev/null 2>&1
wineserver -w

# wine brings DLLs of its own, zlib1.dll among them, that would stand in for one missing
# from the folder: the installed tivor.exe is given none of them.
for dll in $(tools/windows/check-imports.sh --own "$portable"); do
    "$wine" reg add 'HKCU\Software\Wine\AppDefaults\tivor.exe\DllOverrides' \
        /v "${dll%.*}" /d native /f >/dev/null
done

# Runs a program of the prefix and prints its exit status once wine is done with it (once
# it has ended, while a Tivor runs: wineserver -w would wait for Tivor too).
tivor_runs=false
status_of() {
    local status=0
    "$wine" "$@" >/dev/null 2>&1 || status=$?
    $tivor_runs || wineserver -w
    echo $status
}
# Every file under the given folders with its checksum, and the registry keys Tivor writes,
# so that a refused step can be shown to have changed nothing.
snapshot() {
    local d
    for d in "$@"; do
        [ -d "$d" ] && (cd "$d" && find . -type f -exec md5sum {} + | LC_ALL=C sort)
    done
    for key in 'HKLM\Software\Tivor' 'HKCU\Software\Tivor' \
        'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tivor' \
        'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tivor'; do
        "$wine" reg query "$key" /s 2>/dev/null || true
    done
}
# Runs FOLDER's uninstaller silently where it is (_?=), so that its own status comes back,
# and prints it. _?= takes the rest of the line unquoted, which wine's own quoting of an
# argument with spaces would break: a batch file passes it as typed.
uninstall_in_place() {
    printf '@"%s\\Uninstall.exe" /S _?=%s\r\n@exit /b %%ERRORLEVEL%%\r\n' "$1" "$1" \
        >"$prefix/drive_c/uninstall-in-place.bat"
    status_of cmd /c 'C:\uninstall-in-place.bat'
    rm "$prefix/drive_c/uninstall-in-place.bat"
}
value_of() { "$wine" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z]* *//p"; }

# On Windows 8.1 it says why and installs nothing.
"$wine" reg add 'HKCU\Software\Wine\AppDefaults\Tivor-1.00-setup.exe' /v Version /d win81 /f >/dev/null
status=$(status_of "$setup" /S)
"$wine" reg delete 'HKCU\Software\Wine\AppDefaults\Tivor-1.00-setup.exe' /f >/dev/null
[ "$status" = 5 ] || fail "on Windows 8.1 the installer ended with status $status, not 5"
[ ! -e "$prefix/drive_c/Program Files/Tivor" ] || fail "on Windows 8.1 the installer installed"
echo "on Windows 8.1 the installer refuses with status 5 and installs nothing: ok"

status=$(status_of "$setup" /S)
[ "$status" = 0 ] || fail "the silent install ended with status $status"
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
[ "$(value_of "$uninstall_key" UninstallString)" = '"C:\Program Files\Tivor\Uninstall.exe"' ] ||
    fail "no uninstall entry in the 64-bit registry"
[ "$(value_of "$uninstall_key" QuietUninstallString)" = '"C:\Program Files\Tivor\Uninstall.exe" /S' ] ||
    fail "the uninstall entry has no QuietUninstallString"
[ "$(value_of "$uninstall_key" InstallLocation)" = 'C:\Program Files\Tivor' ] ||
    fail "the uninstall entry has no InstallLocation"
[ "$(value_of "$uninstall_key" URLInfoAbout)" = 'https://tivor.example/' ] ||
    fail "the uninstall entry has no URLInfoAbout"
size_kb=$(($(value_of "$uninstall_key" EstimatedSize)))
installed_kb=$(du -sk --apparent-size "$program" | cut -f1)
[ "$size_kb" -gt $((installed_kb * 9 / 10)) ] && [ "$size_kb" -le "$installed_kb" ] ||
    fail "the uninstall entry's EstimatedSize is $size_kb KB, for $installed_kb KB installed"
echo "silent install: $(cd "$program" && find . -type f | wc -l) files under Program Files, Start-menu entry, uninstall entry ($size_kb KB): ok"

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

# Starts a tivor.exe of the prefix and waits for its window.
start_tivor() {
    "$wine" "$1" >/dev/null 2>&1 &
    tivor=$!
    window=
    for _ in $(seq 120); do
        window=$(xdotool search --onlyvisible --name '^Tivor$' 2>/dev/null | head -1 || true)
        [ -n "$window" ] && break
        sleep 0.5
    done
    [ -n "$window" ] || fail "$1 showed no window"
    tivor_runs=true
}
# Closes it as a user does, and waits until wine is done.
close_tivor() {
    xdotool windowfocus --sync "$window" key alt+F4
    for _ in $(seq 120); do kill -0 $tivor 2>/dev/null || break; sleep 0.5; done
    ! kill -0 $tivor 2>/dev/null || fail "tivor.exe did not end after Alt+F4"
    tivor_runs=false
    wineserver -w
}

# With Tivor running, neither the installer nor the uninstaller (run where it is, so that
# its own status comes back) changes anything, and both end with status 3: the installed
# Tivor, whose files are in use, and a portable one elsewhere, found by its mutex alone.
cp -r "$portable" "$prefix/drive_c/Portable"
for running in 'C:\Program Files\Tivor\tivor.exe' 'C:\Portable\tivor.exe'; do
    start_tivor "$running"
    before=$(snapshot "$program")
    status=$(status_of "$setup" /S)
    [ "$status" = 3 ] || fail "the silent install with $running running ended with status $status, not 3"
    [ "$(snapshot "$program")" = "$before" ] || fail "the install with $running running changed files or the registry"
    status=$(uninstall_in_place 'C:\Program Files\Tivor')
    [ "$status" = 3 ] || fail "the silent uninstall with $running running ended with status $status, not 3"
    [ "$(snapshot "$program")" = "$before" ] || fail "the uninstall with $running running changed files or the registry"
    close_tivor
done
rm -rf "$prefix/drive_c/Portable"
# Interactively it asks for Tivor to be closed; Cancel (Escape) changes nothing either.
start_tivor 'C:\Program Files\Tivor\tivor.exe'
before=$(snapshot "$program")
"$wine" "$setup" >/dev/null 2>&1 &
setup_pid=$!
question=
for _ in $(seq 60); do
    question=$(xdotool search --onlyvisible --name '^Tivor Setup$' 2>/dev/null | head -1 || true)
    [ -n "$question" ] && break
    sleep 0.5
done
[ -n "$question" ] || fail "the installer did not ask for Tivor to be closed"
sleep 1
xdotool windowfocus --sync "$question" key Escape
status=0
wait $setup_pid || status=$?
[ "$status" = 3 ] || fail "Cancel on the question ended the installer with status $status, not 3"
[ "$(snapshot "$program")" = "$before" ] || fail "Cancel on the question changed files or the registry"
close_tivor
echo "with Tivor running (installed, or portable elsewhere), install and uninstall end with status 3 and change nothing; interactively the installer asks: ok"

# Over a newer Tivor: refused, unless asked for.
"$wine" reg add "$uninstall_key" /v DisplayVersion /d 9.00 /f >/dev/null
before=$(snapshot "$program")
status=$(status_of "$setup" /S)
[ "$status" = 4 ] || fail "the silent install over a newer Tivor ended with status $status, not 4"
[ "$(snapshot "$program")" = "$before" ] || fail "the refused downgrade changed files or the registry"
status=$(status_of "$setup" /S /DOWNGRADE)
[ "$status" = 0 ] || fail "the silent install with /DOWNGRADE ended with status $status"
[ "$(value_of "$uninstall_key" DisplayVersion)" = 1.00 ] || fail "/DOWNGRADE did not install 1.00"
echo "over a newer Tivor the silent install ends with status 4, and installs with /DOWNGRADE: ok"

kept=$prefix/kept.mdb  # outside drive_c, and removed with the prefix
cp "${own[0]}" "$kept"
status=$(status_of 'C:\Program Files\Tivor\Uninstall.exe' /S)  # it runs on from a copy of itself
[ "$status" = 0 ] || fail "the silent uninstall failed to start"
left=$(find "$program" 2>/dev/null || true)
[ -z "$left" ] || fail "the uninstall left $left"
[ ! -e "$link" ] || fail "the uninstall left the Start-menu entry"
! "$wine" reg query "$uninstall_key" >/dev/null 2>&1 || fail "the uninstall left its registry entry"
! "$wine" reg query 'HKLM\Software\Tivor' >/dev/null 2>&1 || fail "the uninstall left HKLM\\Software\\Tivor"
cmp -s "$kept" "${own[0]}" || fail "the uninstall changed or removed the user's Tivor.mdb"
echo "silent uninstall removes the program and keeps the user's Tivor.mdb: ok"

# Into a folder that holds other programs' files, named as Tivor's are, in folders named as
# Tivor's are: the uninstall removes Tivor's and leaves theirs, and their folders.
tools=$prefix/drive_c/Tools
mkdir -p "$tools/platforms" "$tools/licences" "$tools/notes"
echo "my notes" >"$tools/notes.txt"
echo "another program" >"$tools/other.exe"
echo "another library" >"$tools/other.dll"
echo "another plugin" >"$tools/platforms/qother.dll"
echo "another licence" >"$tools/licences/other.txt"
echo "kept" >"$tools/notes/kept.txt"
theirs=$(cd "$tools" && find . | LC_ALL=C sort && find . -type f -exec md5sum {} + | LC_ALL=C sort)
status=$(status_of "$setup" /S '/D=C:\Tools')
[ "$status" = 0 ] || fail "the silent install into C:\\Tools ended with status $status"
cmp -s "$portable/tivor.exe" "$tools/tivor.exe" || fail "nothing was installed into C:\\Tools"
status=$(status_of 'C:\Tools\Uninstall.exe' /S)
[ "$status" = 0 ] || fail "the silent uninstall from C:\\Tools failed to start"
now=$(cd "$tools" && find . | LC_ALL=C sort && find . -type f -exec md5sum {} + | LC_ALL=C sort)
[ "$now" = "$theirs" ] || fail "the uninstall from C:\\Tools did not leave exactly the other files: $(diff <(echo "$theirs") <(echo "$now") || true)"
rm -rf "$tools"
echo "installed into a folder with other files, the uninstall removes Tivor's alone: ok"

# For me only: the user's own folders and registry, nothing an ordinary user may not write.
touch "$prefix/before-user-install"
machine_before=$(grep -ci tivor "$prefix/system.reg" || true)
status=$(status_of "$setup" /S /CurrentUser)
[ "$status" = 0 ] || fail "the silent install for the user alone ended with status $status"
mine=$(find "$prefix/drive_c/users" -maxdepth 5 -path '*/AppData/Local/Programs/Tivor' -type d)
[ -n "$mine" ] && [ -f "$mine/tivor.exe" ] || fail "nothing was installed into AppData\\Local\\Programs\\Tivor"
while read -r f; do
    cmp -s "$portable/$f" "$mine/$f" || fail "$f is missing or differs in AppData\\Local\\Programs\\Tivor"
done < <(cd "$portable" && find . -type f)
user_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tivor'
value_of "$user_key" QuietUninstallString | grep -qF 'AppData\Local\Programs\Tivor\Uninstall.exe" /S' ||
    fail "no uninstall entry under HKCU"
wineserver -w
[ "$(grep -ci tivor "$prefix/system.reg" || true)" = "$machine_before" ] ||
    fail "the install for the user alone wrote to the machine's registry (HKLM)"
outside=$(cd "$prefix/drive_c" && find . -path ./users -prune -o -newer "$prefix/before-user-install" -type f -print)
[ -z "$outside" ] || fail "the install for the user alone wrote outside the user's folder: $outside"
user_link=$(find "$prefix/drive_c/users" -path '*/Start Menu/Programs/Tivor/Tivor.lnk')
[ -n "$user_link" ] || fail "no Start-menu entry of the user's own"
status=$(status_of "$(sed "s|^$prefix/drive_c|C:|; s|/|\\\\|g" <<<"$mine")\\Uninstall.exe" /S)
[ "$status" = 0 ] || fail "the silent uninstall for the user alone failed to start"
[ ! -e "$mine" ] || fail "the uninstall for the user alone left $(find "$mine")"
[ ! -e "$user_link" ] || fail "the uninstall for the user alone left the Start-menu entry"
! "$wine" reg query "$user_key" >/dev/null 2>&1 || fail "the uninstall for the user alone left its HKCU entry"
echo "for me only: AppData\\Local\\Programs\\Tivor, HKCU, nothing outside the user's own; uninstalled: ok"
