#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is needed, then builds and runs every test twice: a plain build, and a clang
# build under AddressSanitizer and UndefinedBehaviorSanitizer that also runs the fuzzer
# for a bounded time (TIVOR_FUZZ_SECONDS, 60 by default). Last, the tests of the store and
# the windows that exercise the background read run under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh test

# Two more of Debian's FreeDict dictionaries for the glossary tests: downloaded and unpacked
# into the user's cache, never installed. Without them the tests use the bundled one's only.
freedict=${XDG_CACHE_HOME:-$HOME/.cache}/tivor-freedict
if [ ! -f "$freedict/.complete" ]; then
    rm -rf "$freedict" && mkdir -p "$freedict/debs" && chmod 777 "$freedict/debs"
    if (cd "$freedict/debs" && apt-get download dict-freedict-eng-fra dict-freedict-eng-deu); then
        for deb in "$freedict"/debs/*.deb; do dpkg-deb -x "$deb" "$freedict/unpacked"; done
        cp "$freedict"/unpacked/usr/share/dictd/freedict-* "$freedict/"
        rm -rf "$freedict/debs" "$freedict/unpacked"
        touch "$freedict/.complete"
    else
        echo "FreeDict dictionaries not downloaded: the glossary tests use the bundled one's only"
    fi
fi
[ -f "$freedict/.complete" ] && export TIVOR_FREEDICT=$freedict

cmake --preset default
cmake --build --preset default
ctest --preset default

# File permissions do not bind root: run the permission cases again as the unprivileged
# "nobody" user, from a copy in a fresh folder that user can read (the clone may sit in a
# private home folder). Nothing on the machine is created or changed for it.
if [ "$(id -u)" -eq 0 ]; then
    plain=$(mktemp -d)
    trap 'rm -rf "$plain"' EXIT
    chmod 755 "$plain"
    # Qt's runtime folder for nobody, inside the scratch folder rather than /tmp/runtime-nobody.
    install -d -m 700 -o nobody "$plain/runtime"
    for t in tst_reliability tst_location; do
        cp "build-test/bin/$t" "$plain/"
        (cd "$plain" && setpriv --reuid=nobody --regid=nogroup --clear-groups \
            env QT_QPA_PLATFORM=offscreen HOME="$plain" TMPDIR=/tmp \
            XDG_RUNTIME_DIR="$plain/runtime" "$plain/$t")
    done
    rm -rf "$plain"
    trap - EXIT
fi

cmake --preset sanitize -DTIVOR_FUZZ_SECONDS="${TIVOR_FUZZ_SECONDS:-60}"
cmake --build --preset sanitize
ctest --preset sanitize

cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan
