#!/usr/bin/env bash
# Builds the installer: Release programs, stripped, packed into one self-contained
# Setup (Kestro, UnInstall, Config.ini, the catalogues, License.html, data/data.db and
# the tools archive appended to the installer program).
#   scripts/package.sh [output file]     default: build-release/dist/Setup
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$ROOT/scripts/install-deps.sh"
cmake -S "$ROOT" -B "$ROOT/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRO_BUILD_TESTS=OFF
cmake --build "$ROOT/build-release" -j "$JOBS" --target setup_package

SETUP="$ROOT/build-release/dist/Setup"
if [ $# -ge 1 ]; then
  cp "$SETUP" "$1"
  SETUP="$1"
fi
echo "$SETUP ($(du -h "$SETUP" | cut -f1)), $("$SETUP" --version)"
