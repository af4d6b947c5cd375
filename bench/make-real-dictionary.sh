#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes a dictionary of real headwords in many scripts from Debian's FreeDict packages:
# German, Japanese and Hungarian to English, about a million words, for tivor-bench's
# "Real" rows. Usage: bench/make-real-dictionary.sh <build-dir> [out.mdb]
# Uses dict-freedict-deu-eng, dict-freedict-jpn-eng and dict-freedict-hun-eng where they are
# installed; otherwise downloads them (never installs them) into the user's cache. Needs sqlite3.
set -euo pipefail
build=$1
out=${2:-$build/bin/bench-data/real.mdb}
[ -e "$out" ] && { echo "$out"; exit 0; }
mkdir -p "$(dirname "$out")"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cache=${XDG_CACHE_HOME:-$HOME/.cache}/tivor-freedict
dictionary() {
    local d=$1
    if [ -e "/usr/share/dictd/freedict-$d.dict.dz" ]; then
        echo "/usr/share/dictd/freedict-$d.dict.dz"
        return
    fi
    if [ ! -e "$cache/freedict-$d.dict.dz" ]; then
        mkdir -p "$scratch/debs" && chmod 777 "$scratch/debs"
        (cd "$scratch/debs" && apt-get download "dict-freedict-$d" >&2)
        dpkg-deb -x "$scratch"/debs/dict-freedict-"$d"_*.deb "$scratch/unpacked"
        mkdir -p "$cache"
        cp "$scratch"/unpacked/usr/share/dictd/freedict-"$d".* "$cache/"
    fi
    echo "$cache/freedict-$d.dict.dz"
}
"$build/bin/tivor-makedb" "$scratch/all.mdb"
for d in deu-eng jpn-eng hun-eng; do
    "$build/bin/tivor-makedb" --dict "$(dictionary "$d")" "$scratch/$d.mdb"
    sqlite3 "$scratch/all.mdb" "ATTACH '$scratch/$d.mdb' AS d;
        INSERT INTO EngToMalay(Istilah, IstilahDesc) SELECT Istilah, IstilahDesc FROM d.EngToMalay ORDER BY random();"
done
mv "$scratch/all.mdb" "$out"
echo "$out"
