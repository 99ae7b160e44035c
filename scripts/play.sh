#!/usr/bin/env bash
# Installs only what playing needs, builds the game alone and starts it in a window at the start
# scene. Extra arguments go to the game (see: scripts/play.sh --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh play
BUILD=${CORVENTA_BUILD_DIR:-build}
# A new build folder is the game's alone (no GoogleTest, no Google Benchmark); one the tests
# already use keeps them.
TESTS=()
if [ ! -f "$BUILD/CMakeCache.txt" ]; then TESTS=(-DCORVENTA_BUILD_TESTS=OFF); fi
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${TESTS[@]}" >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target corventa
exec "$BUILD/app/corventa" "$@"
