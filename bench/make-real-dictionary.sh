#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes a dictionary of real headwords in many scripts from Debian's FreeDict packages:
# German, Japanese and Hungarian to English, about a million words, for tivor-bench's
# "Real" rows. Usage: bench/make-real-dictionary.sh <build-dir> [out.mdb]
# Needs dict-freedict-deu-eng, dict-freedict-jpn-eng, dict-freedict-hun-eng and sqlite3.
set -euo pipefail
build=$1
out=${2:-$build/bin/bench-data/real.mdb}
[ -e "$out" ] && { echo "$out"; exit 0; }
mkdir -p "$(dirname "$out")"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$build/bin/tivor-makedb" "$scratch/all.mdb"
for d in deu-eng jpn-eng hun-eng; do
    "$build/bin/tivor-makedb" --dict "/usr/share/dictd/freedict-$d.dict.dz" "$scratch/$d.mdb"
    sqlite3 "$scratch/all.mdb" "ATTACH '$scratch/$d.mdb' AS d;
        INSERT INTO EngToMalay(Istilah, IstilahDesc) SELECT Istilah, IstilahDesc FROM d.EngToMalay ORDER BY random();"
done
mv "$scratch/all.mdb" "$out"
echo "$out"
