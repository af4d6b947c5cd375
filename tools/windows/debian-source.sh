#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Downloads Debian source packages into a folder, through a sources list of our own (the
# system's stays as it is). apt checks each file against the suite's signed index.
# Usage: tools/windows/debian-source.sh SUITE FOLDER PACKAGE...   Exits as apt-get source does.
set -euo pipefail
suite=$1 dest=$2
shift 2
lists=$(mktemp -d)
trap 'rm -rf "$lists"' EXIT
mkdir -p "$lists/parts" "$lists/state/partial" "$dest"
printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$suite" >"$lists/parts/src.sources"
opts=(-o Dir::Etc::SourceParts="$lists/parts" -o Dir::Etc::SourceList=/dev/null -o Dir::State::Lists="$lists/state")
apt-get "${opts[@]}" update >&2
cd "$dest" && apt-get "${opts[@]}" source --download-only "$@" >&2
