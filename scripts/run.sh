#!/usr/bin/env bash
# Installs what is missing, builds Kestro (Release) and starts it.
#   scripts/run.sh           Kestro against the tablets adb sees on this machine
#   scripts/run.sh --demo    Kestro against 12 virtual tablets on a private adb server
set -euo pipefail
source "$(dirname "$0")/common.sh"

demo=0
args=()
for a in "$@"; do
  case "$a" in
    --demo) demo=1 ;;
    *) args+=("$a") ;;
  esac
done

bash "$ROOT/scripts/install-deps.sh"
configure_and_build "$ROOT/build-release" -DCMAKE_BUILD_TYPE=Release -DKESTRO_BUILD_TESTS=OFF
BIN="$ROOT/build-release/bin"

if [ "$demo" = 0 ]; then
  exec "$BIN/Kestro" "${args[@]}"
fi

exec bash "$ROOT/scripts/demo.sh" "$BIN" "${args[@]}"
