#!/usr/bin/env bash
# Demo mode: virtual tablets on a private adb server, then Kestro against them.
#   scripts/demo.sh <bin dir> [Kestro arguments...]
# Starts a private adb server on a free port, kestro-simfarm with 12 tablets
# (KESTRO_DEMO_TABLETS overrides the number, KESTRO_DEMO_TIMING=fast drops the
# realistic delays) on the hub ports of a USB tree of their own, exports
# ANDROID_ADB_SERVER_PORT and runs <bin dir>/Kestro --usb-sysfs <that tree>.
# Kestro's refresh button restarts the adb server, which then knows no network
# tablets: a watcher connects the tablets again whenever the server lost them.
# Without a Kestro binary the farm runs until Ctrl-C. On exit the farm, the
# watcher and that adb server (and only that one) are stopped.
set -euo pipefail

BIN="${1:?usage: demo.sh <bin dir> [args...]}"
shift
TABLETS="${KESTRO_DEMO_TABLETS:-12}"
TIMING="${KESTRO_DEMO_TIMING:-realistic}"
ADB="$(command -v adb || true)"
if [ -z "$ADB" ]; then
  echo "demo: adb is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
if [ ! -x "$BIN/kestro-simfarm" ]; then
  echo "demo: $BIN/kestro-simfarm is missing; build the project first" >&2
  exit 1
fi
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-/tmp/kestro-runtime-$(id -u)}"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# A port nothing listens on, away from adb's 5037 and its emulator ports 5555-5585.
port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
PORT=""
for _ in $(seq 1 100); do
  candidate=$((20000 + RANDOM % 20000))
  if ! port_in_use "$candidate"; then PORT="$candidate"; break; fi
done
if [ -z "$PORT" ]; then
  echo "demo: no free port found" >&2
  exit 1
fi

WORK="$(mktemp -d "${TMPDIR:-/tmp}/kestro-demo.XXXXXX")"
SERVER_PID=""
FARM_PID=""
WATCH_PID=""
cleanup() {
  trap - EXIT INT TERM
  if [ -n "$WATCH_PID" ]; then
    kill -TERM "$WATCH_PID" 2>/dev/null || true
    wait "$WATCH_PID" 2>/dev/null || true
  fi
  if [ -n "$FARM_PID" ] && kill -0 "$FARM_PID" 2>/dev/null; then
    kill -TERM "$FARM_PID" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$FARM_PID" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$FARM_PID" 2>/dev/null || true
  fi
  if [ -n "$SERVER_PID" ]; then
    "$ADB" -P "$PORT" kill-server >/dev/null 2>&1 || true
    for _ in $(seq 1 30); do kill -0 "$SERVER_PID" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$SERVER_PID" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

"$ADB" -P "$PORT" nodaemon server >"$WORK/adb-server.log" 2>&1 &
SERVER_PID=$!
for _ in $(seq 1 100); do port_in_use "$PORT" && break; sleep 0.1; done
export ANDROID_ADB_SERVER_PORT="$PORT"

"$BIN/kestro-simfarm" --tablets "$TABLETS" --adb-port "$PORT" --timing "$TIMING" --sysfs "$WORK/sysfs" \
  >"$WORK/serials" 2>"$WORK/farm.log" &
FARM_PID=$!
for _ in $(seq 1 1200); do
  [ "$(wc -l <"$WORK/serials")" -ge "$TABLETS" ] && break
  if ! kill -0 "$FARM_PID" 2>/dev/null; then
    echo "demo: kestro-simfarm stopped:" >&2
    cat "$WORK/farm.log" >&2
    exit 1
  fi
  sleep 0.1
done
echo "demo: $TABLETS virtual tablets on adb server port $PORT (ANDROID_ADB_SERVER_PORT=$PORT):"
sed 's/^/  /' "$WORK/serials"

# Tablets the server no longer lists (it was restarted) are connected again. A tablet
# that was shut down refuses the connection and stays away.
watch_tablets() {
  trap 'exit 0' TERM
  while kill -0 "$FARM_PID" 2>/dev/null; do
    sleep 2
    listed="$("$ADB" -P "$PORT" devices 2>/dev/null || true)"
    while read -r serial; do
      [ -n "$serial" ] || continue
      if ! grep -q "^$serial[[:space:]]" <<<"$listed"; then
        "$ADB" -P "$PORT" connect "$serial" >/dev/null 2>&1 || true
      fi
    done <"$WORK/serials"
  done
}
watch_tablets &
WATCH_PID=$!

if [ -x "$BIN/Kestro" ]; then
  "$BIN/Kestro" --usb-sysfs "$WORK/sysfs" "$@" || true
else
  echo "demo: $BIN/Kestro does not exist yet; the tablets run until Ctrl-C."
  echo "      Try: ANDROID_ADB_SERVER_PORT=$PORT adb devices"
  wait "$FARM_PID" || true
fi
