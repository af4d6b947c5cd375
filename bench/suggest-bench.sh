#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs tivor-bench's "did you mean" cases: the hint after the list's paint, its search and its
# words, beside hunspell's own suggestions and a symmetric-delete index, and one slip in 1,000
# bundled words. Installs hunspell and its English dictionary first when they are absent, as
# tools/install-deps.sh does; the real dictionary comes from bench/make-real-dictionary.sh.
# Usage: bench/suggest-bench.sh <build-dir> [tivor-bench options...]
set -euo pipefail
build=$1
shift
packages=(hunspell hunspell-en-us)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
"$(dirname "$0")/make-real-dictionary.sh" "$build" >/dev/null
cd "$build/bin"
exec ./tivor-bench --benchmark_filter='RealNearest|RealSuggestWords|RealHintAfterPaint|SuggestAnchors|SuggestQuality' "$@"
