#!/usr/bin/env bash
# Installs what is needed, then builds and runs every test twice: a plain build, and a clang
# build under AddressSanitizer and UndefinedBehaviorSanitizer that also runs the fuzzer
# for a bounded time (TIVOR_FUZZ_SECONDS, 60 by default).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh test

cmake --preset default
cmake --build --preset default
ctest --preset default

# File permissions do not bind root: run the permission cases again as a plain user.
if [ "$(id -u)" -eq 0 ] && command -v runuser >/dev/null; then
    id tivor-test >/dev/null 2>&1 ||
        useradd --system --no-create-home --shell /usr/sbin/nologin tivor-test
    test_bin=$(realpath build-test/bin/tst_reliability)
    if runuser -u tivor-test -- test -x "$test_bin"; then
        (cd /tmp && runuser -u tivor-test -- env QT_QPA_PLATFORM=offscreen HOME=/tmp \
            "$test_bin" malformedFilesStopCleanly refusedWritesLoseNothing)
    else
        echo "note: the build is not readable by other users; permission cases were skipped"
    fi
fi

cmake --preset sanitize -DTIVOR_FUZZ_SECONDS="${TIVOR_FUZZ_SECONDS:-60}"
cmake --build --preset sanitize
ctest --preset sanitize
