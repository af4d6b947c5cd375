#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the built program under a virtual X display and saves a screenshot of it.
# Usage: tools/screenshot.sh [build-dir] [out.png] [seconds-before-shot]
set -euo pipefail
build=${1:-build}
out=${2:-screenshot.png}
wait=${3:-2}
xvfb-run -a -s "-screen 0 1280x800x24" bash -c "
  '$build/bin/tivor' & pid=\$!
  sleep $wait
  import -window root '$out'
  kill \$pid
"
echo "$out"
