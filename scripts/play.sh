#!/usr/bin/env bash
# Installs what the game needs, builds it and starts it in a window at the start scene.
# Extra arguments go to the game (see: scripts/play.sh --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD=${CORVENTA_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target corventa
exec "$BUILD/app/corventa" "$@"
