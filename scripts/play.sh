#!/usr/bin/env bash
# Runs the game from a build folder: the lobby stand-in launches the table client against the
# game server on 127.0.0.1. With no display everything runs headless on the offscreen platform,
# in hosted mode, for VANTREL_PLAY_SECONDS (default 20), and the lobby's log is printed.
set -euo pipefail
build=${1:-build/debug}
bin="$build/bin"
port=${VANTREL_PORT:-7400}

runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export VANTREL_RUNTIME_DIR="$runtime"

args=(--client "$bin/vantrel" --server-host 127.0.0.1 --server-port "$port" --exit-with-client)
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=offscreen
  export VANTREL_SCREEN_SIZE=${VANTREL_SCREEN_SIZE:-1024x768}
  export VANTREL_MESSAGEBOX=log
  echo "no display: headless lobby, table client offscreen in hosted mode (port $port)"
  echo "lobby log: seconds since start, window message received"
  status=0
  timeout --signal=TERM "${VANTREL_PLAY_SECONDS:-20}" \
    "$bin/vantrel-lobby" --headless --hosted --title Halvorn --caption "Vantrel" "${args[@]}" \
    < /dev/null || status=$?
  # The time limit ending the run is the normal end of a headless demonstration.
  [ "$status" -eq 124 ] && status=0
  exit "$status"
fi
exec "$bin/vantrel-lobby" "${args[@]}" < /dev/null
