#!/usr/bin/env bash
# The Debian package as a player gets it: made from the build tree by cpack, extracted into a
# temporary root, its menu entry validated and its files compared with what the build wrote; then
# one game played headless by the extracted lobby, client and server, with nothing in the
# environment pointing back into the build tree.
#   package_test.sh <build folder> <version> <cpack program>
set -euo pipefail
build=$1
version=$2
cpack=$3
work=$(mktemp -d)
server_pid=""
lobby_pid=""
cleanup() {
  for pid in $lobby_pid $server_pid; do
    kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# ---- the package ----------------------------------------------------------------------------
"$cpack" --config "$build/CPackConfig.cmake" -B "$work/package" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack could not make the package"; }
deb="$work/package/vantrel_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $(basename "$deb") among: $(ls "$work/package")"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = vantrel ] || fail "package name: $(field Package)"
[ "$(field Section)" = games ] || fail "section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
[ -n "$(field Description)" ] || fail "no description"
depends=$(field Depends)
for library in libqt6widgets6 libqt6multimedia6 libqt6network6 libsqlite3-0 libsodium23; do
  grep -qw "$library" <<< "$depends" || fail "Depends lacks $library: $depends"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
share="$root/usr/share"

# ---- what it holds --------------------------------------------------------------------------
# Hints too: an entry without a main category shows up only in a catch-all menu.
verdict=$(desktop-file-validate "$share/applications/vantrel.desktop" 2>&1) && [ -z "$verdict" ] ||
  fail "the menu entry: ${verdict:-not valid}"
grep -qx 'Exec=vantrel-lobby' "$share/applications/vantrel.desktop" ||
  fail "the menu entry does not start the lobby"
for program in vantrel vantrel-server vantrel-lobby; do
  [ -x "$root/usr/bin/$program" ] || fail "usr/bin/$program missing"
done
[ ! -e "$root/usr/bin/vantrel-assets" ] || fail "the build tool vantrel-assets is installed"
diff -r "$build/common" "$share/vantrel/common" || fail "the sounds differ from the build's"
cmp "$build/bin/chat.txt" "$share/vantrel/chat.txt" || fail "chat.txt differs from the build's"
[ -s "$share/vantrel/rules.md" ] || fail "the rule book is missing"
for side in 48 64 128 256; do
  icon="$share/icons/hicolor/${side}x${side}/apps/vantrel.png"
  [ "$(identify -format '%m %wx%h' "$icon" 2>&1)" = "PNG ${side}x${side}" ] ||
    fail "icon ${side}x${side}: $(identify "$icon" 2>&1)"
done
# The client loads Qt Multimedia only through its sound module, at the first sound.
module="$root/usr/lib/vantrel/vantrel_sound_qt.so"
[ -f "$module" ] || fail "the sound module is missing"
objdump -p "$module" | grep -q 'NEEDED.*libQt6Multimedia' || fail "the sound module lacks Qt Multimedia"
! objdump -p "$root/usr/bin/vantrel" | grep -q 'NEEDED.*libQt6Multimedia' ||
  fail "the client itself loads Qt Multimedia at start"
# The pictures are read from their pack as they are shown, not carried in the program.
[ -s "$root/usr/share/vantrel/pictures.pack" ] || fail "the picture pack is missing"
# Qt Network, and Kerberos and libproxy with it, only through the web module, at the first page.
web_module="$root/usr/lib/vantrel/vantrel_web_qt.so"
[ -f "$web_module" ] || fail "the web module is missing"
objdump -p "$web_module" | grep -q 'NEEDED.*libQt6Network' || fail "the web module lacks Qt Network"
! objdump -p "$root/usr/bin/vantrel" | grep -q 'NEEDED.*libQt6Network' ||
  fail "the client itself loads Qt Network at start"
unit="$root/usr/lib/systemd/system/vantrel-server.service"
[ -f "$unit" ] || fail "no systemd unit"
for line in 'DynamicUser=yes' 'StateDirectory=vantrel' 'NoNewPrivileges=yes' \
  'ProtectSystem=strict' 'ProtectHome=yes' 'PrivateTmp=yes'; do
  grep -qx "$line" "$unit" || fail "the unit lacks $line"
done
start='ExecStart=/usr/bin/vantrel-server --db /var/lib/vantrel/server.db --bind 0.0.0.0 '
grep -q "^$start" "$unit" || fail "the unit starts: $(grep '^ExecStart=' "$unit")"

# ---- one game with the extracted programs ---------------------------------------------------
bin="$root/usr/bin"
"$bin/vantrel-server" --open --port 0 --db "$work/server.db" --bot-wait 200 --bot-delay 50 \
  --turn-seconds 2 --seed 1 > "$work/server.log" 2>&1 &
server_pid=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/^vantrel-server listening on port \([0-9]*\)$/\1/p' "$work/server.log")
  [ -n "$port" ] && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.log"; fail "the server ended"; }
  sleep 0.1
done
[ -n "$port" ] || { cat "$work/server.log"; fail "the server does not listen"; }

# Only what a desktop session would give, and no path into the build tree: the lobby finds the
# client beside itself, the client its files beside its own folder and in the home folder.
home="$work/home"
mkdir -p "$home"
mkdir -m 0700 "$work/runtime"
shot="$work/settlement.png"
env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$work/runtime" \
  QT_QPA_PLATFORM=offscreen VANTREL_SCREEN_SIZE=1024x768 VANTREL_MESSAGEBOX=log \
  VANTREL_SETTLEMENT_PRINT=1 VANTREL_SETTLEMENT_SHOT="$shot" \
  "$bin/vantrel-lobby" --headless --exit-with-client --hosted --title Halvorn --caption Vantrel \
  --server-host 127.0.0.1 --server-port "$port" < /dev/null > "$work/lobby.log" 2>&1 &
lobby_pid=$!
deadline=$((SECONDS + 150))
while [ ! -s "$shot" ] && [ $SECONDS -lt $deadline ] && kill -0 "$lobby_pid" 2>/dev/null; do
  sleep 0.5
done
[ -s "$shot" ] || { cat "$work/lobby.log"; fail "no game was settled"; }
grep -q '^战绩板 1$' "$work/lobby.log" || { cat "$work/lobby.log"; fail "no settlement report"; }
records="$home/.local/share/vantrel/info.qv"
[ -s "$records" ] || { cat "$work/lobby.log"; fail "no records in the per-user data folder"; }
[ ! -e "$bin/info.qv" ] || fail "the records were written beside the installed program"
echo "package $(basename "$deb"): one game settled on port $port"
