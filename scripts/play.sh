#!/usr/bin/env bash
# Runs the game from a build folder: the reference server with bots and its web pages on
# 127.0.0.1, then the lobby. At a display the server has two rooms, 新手房 and 高手房, paced for a
# person (15-second turns, no hiding of the table after missed turns, the first game starting once
# the table has been on screen for the 15 seconds it announces), and the lobby window lists them:
# the player picks a room and sits down (入座); the lobby stays open after the table closes and
# says why. With no display everything runs headless on the offscreen platform in hosted mode
# in one room until the first game is settled (or VANTREL_PLAY_SECONDS, default 240, pass): the
# settlement report is printed as the client shows it and a picture of it is saved.
set -euo pipefail
build=${1:-build/debug}
bin="$build/bin"
port=${VANTREL_PORT:-7400}
out_dir=$(cd "$build" && pwd)/play
mkdir -p "$out_dir"

runtime=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill -TERM "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$runtime"
}
trap cleanup EXIT
export VANTREL_RUNTIME_DIR="$runtime"

at_screen=""
[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && at_screen=1
web_port=${VANTREL_WEB_PORT:-$((port + 80))}
turn=${VANTREL_TURN_SECONDS:-15}
if [ -n "$at_screen" ]; then
  rooms=(--room "新手房:$port:10:$turn" --room "高手房:$((port + 1)):100:$turn"
         --auto-turn-limit 0 --start-wait 15000)
else
  rooms=(--port "$port" --turn-seconds "${VANTREL_TURN_SECONDS:-4}")
fi

# Coins live in the server's database between runs (VANTREL_SERVER_DB overrides its place).
"$bin/vantrel-server" --open "${rooms[@]}" --web-port "$web_port" \
  --db "${VANTREL_SERVER_DB:-$out_dir/server.db}" --bot-wait 1000 --bot-delay 400 \
  --seed "${VANTREL_SEED:-1}" > "$out_dir/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  grep -q "web on port" "$out_dir/server.log" && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$out_dir/server.log"; exit 1; }
  sleep 0.1
done
grep "vantrel-server room\|web on port" "$out_dir/server.log" || true
echo "server log: $out_dir/server.log; web pages: http://127.0.0.1:$web_port/"

# The demo account's password, which the open server took at its first login: at a screen it is
# filled into the lobby's form; headless, the lobby's standard input is no terminal, so it asks for
# no password and logs in with it.
demo_password=secret
if [ -n "$at_screen" ]; then
  # Closing the lobby window ends the run.
  printf '%s\n' "$demo_password" |
    "$bin/vantrel-lobby" --client "$bin/vantrel" --platform "127.0.0.1:$web_port" --passwords-stdin
  exit
fi
args=(--client "$bin/vantrel" --server-host 127.0.0.1 --server-port "$port")
export VANTREL_WEB_ADDRESS="http://127.0.0.1:$web_port"

export QT_QPA_PLATFORM=offscreen
export VANTREL_SCREEN_SIZE=${VANTREL_SCREEN_SIZE:-1024x768}
export VANTREL_MESSAGEBOX=log
export VANTREL_SETTLEMENT_PRINT=1
shot="$out_dir/settlement.png"
rm -f "$shot"
export VANTREL_SETTLEMENT_SHOT="$shot"
echo "no display: headless lobby, table client offscreen in hosted mode"
"$bin/vantrel-lobby" --headless --hosted --title Halvorn --caption "Vantrel" "${args[@]}" --exit-with-client \
  < /dev/null > "$out_dir/lobby.log" 2>&1 &
lobby_pid=$!
deadline=$((SECONDS + ${VANTREL_PLAY_SECONDS:-240}))
while [ ! -s "$shot" ] && [ $SECONDS -lt $deadline ] && kill -0 "$lobby_pid" 2>/dev/null; do
  sleep 0.5
done
sleep 1
kill -TERM "$lobby_pid" 2>/dev/null || true
wait "$lobby_pid" 2>/dev/null || true
grep -v -E 'does not support|XDG_RUNTIME_DIR' "$out_dir/lobby.log" || true
if [ -s "$shot" ]; then
  echo "settlement picture: $shot"
else
  echo "no game was settled within the time limit" >&2
  exit 1
fi
