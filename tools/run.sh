#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is needed, builds Tivor and starts it on its bundled dictionary.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTIVOR_BUILD_TESTS=OFF -DTIVOR_BUILD_BENCH=OFF
cmake --build build
exec build/bin/tivor
