#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks a folder of the Windows program as a Windows machine would load it: every program
# and DLL in it, plugins included, is 64-bit, and every DLL any of them imports is in the
# folder or is part of Windows 10 (the list below). wine cannot tell: it brings DLLs of its
# own (zlib1.dll among them) that a Windows machine lacks.
# Usage: tools/windows/check-imports.sh [--own] FOLDER
#   --own: prints instead, one a line, the DLLs they import that are not part of Windows.
set -euo pipefail
own=false
[ "$1" = --own ] && { own=true; shift; }
folder=$1

# Part of every Windows 10 and 11, in System32 (names as the linker writes them, any case).
windows_dlls=(
    advapi32 authz comdlg32 d3d9 d3d11 dnsapi dwmapi dwrite dxgi gdi32 imm32 iphlpapi kernel32 mpr msvcrt
    netapi32 ole32 oleaut32 secur32 shcore shell32 shlwapi user32 userenv uxtheme version winhttp winmm
    ws2_32 wtsapi32
    api-ms-win-core-synch-l1-2-0 api-ms-win-core-winrt-l1-1-0
    api-ms-win-core-winrt-string-l1-1-0
)
declare -A known=()
for d in "${windows_dlls[@]}"; do known[$d.dll]=windows; done
if $own; then
    find "$folder" -type f \( -iname '*.exe' -o -iname '*.dll' \) -exec x86_64-w64-mingw32-objdump -p {} + |
        sed -n 's/^[[:space:]]*DLL Name: //p' | while read -r dll; do
        [ -z "${known[${dll,,}]:-}" ] && echo "$dll"
    done | sort -fu
    exit 0
fi
for f in "$folder"/*.dll; do
    name=$(basename "$f")
    known[${name,,}]=folder
done

mapfile -t binaries < <(cd "$folder" && find . -type f \( -iname '*.exe' -o -iname '*.dll' \) | sort)
[ ${#binaries[@]} -gt 0 ] || { echo "no programs or DLLs in $folder"; exit 1; }
missing=0
for b in "${binaries[@]}"; do
    headers=$(x86_64-w64-mingw32-objdump -p "$folder/$b")
    grep -q "^Magic.*(PE32+)" <<<"$headers" || { echo "$b: not a 64-bit Windows file"; missing=1; }
    while read -r dll; do
        [ -n "${known[${dll,,}]:-}" ] && continue
        echo "$b imports $dll, which is neither in the folder nor part of Windows"
        missing=1
    done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
done
[ $missing -eq 0 ] || exit 1
echo "${#binaries[@]} programs and DLLs, 64-bit; every DLL they import is beside them or part of Windows: ok"
