#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs the whole test suite.
# Usage: scripts/test.sh [extra ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD=${CORVENTA_BUILD_DIR:-build}
WERROR=OFF
if [ "${CI:-}" = "true" ]; then WERROR=ON; fi
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVENTA_WERROR=$WERROR >/dev/null
cmake --build "$BUILD" -j"$(nproc)"
export ALSOFT_DRIVERS=null
# The long soak runs only when asked for (CORVENTA_NIGHTLY=1); every other test runs always.
if [ "${CORVENTA_NIGHTLY:-0}" = "1" ]; then
  ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" "$@"
else
  ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" -LE nightly "$@"
fi
