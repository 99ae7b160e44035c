#!/usr/bin/env bash
# A window screenshot of the more-games screen filled from the loopback fixture server.
#   tests/crosspromo/more_games_screenshot.sh [build dir] [out.png]
# The server listens on 127.0.0.1 only; the game is told to allow plain http to it alone.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-build}"
out="${2:-more_games.png}"
data="$(mktemp -d)"
addr_file="$data/address"
"$build/tests/net/catalogue_fixture_server" 30 >"$addr_file" &
server=$!
trap 'kill $server 2>/dev/null || true; rm -rf "$data"' EXIT
for _ in $(seq 50); do [ -s "$addr_file" ] && break; sleep 0.1; done
ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 1280x720x24" "$build/app/corventa" --data-dir "$data" \
  --scene MainMenu --allow-loopback-http --catalogue "$(head -1 "$addr_file")" \
  --scenario "$here/scenarios/more_games_screen.json" --screenshot "$out"
