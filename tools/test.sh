#!/usr/bin/env bash
# Installs what is needed, builds Tivor with its tests and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh test
build=${TIVOR_BUILD_DIR:-build-test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j2

# File permissions do not bind root: run the permission cases again as a plain user.
if [ "$(id -u)" -eq 0 ] && command -v runuser >/dev/null; then
    id tivor-test >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin tivor-test
    if runuser -u tivor-test -- test -x "$build/bin/tst_reliability"; then
        (cd /tmp && runuser -u tivor-test -- env QT_QPA_PLATFORM=offscreen HOME=/tmp \
            "$OLDPWD/$build/bin/tst_reliability" malformedFilesStopCleanly refusedWritesLoseNothing)
    else
        echo "note: $build is not readable by other users; permission cases ran as root (skipped)"
    fi
fi
