#!/usr/bin/env bash
# Installs what is missing, checks the modules' include order and the code's layout,
# builds Kestro with its tests and runs them all;
# then builds the core libraries with AddressSanitizer + UBSan and runs their tests.
# Usage: scripts/test.sh [--no-asan] [ctest arguments...]
set -euo pipefail
source "$(dirname "$0")/common.sh"

asan=1
if [ "${1:-}" = "--no-asan" ]; then asan=0; shift; fi

bash "$ROOT/scripts/install-deps.sh"

# The tree's order and layout first: they fail in seconds, a build takes minutes.
bash "$ROOT/scripts/check-layering.sh"
bash "$ROOT/scripts/check-format.sh"

configure_and_build "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd "$ROOT/build" && ctest --output-on-failure -j "$JOBS" "$@")

if [ "$asan" = 1 ]; then
  export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  configure_and_build "$ROOT/build-asan" -DCMAKE_BUILD_TYPE=Debug -DKESTRO_SANITIZE=ON -DKESTRO_CORE_ONLY=ON
  (cd "$ROOT/build-asan" && ctest --output-on-failure -j "$JOBS" -L core "$@")
fi
