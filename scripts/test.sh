#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs the whole test suite.
# Usage: scripts/test.sh [extra ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD=${CORVENTA_BUILD_DIR:-build}
WERROR=OFF
if [ "${CI:-}" = "true" ]; then WERROR=ON; fi
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVENTA_WERROR=$WERROR -DCORVENTA_BUILD_TESTS=ON >/dev/null
cmake --build "$BUILD" -j"$(nproc)"
export ALSOFT_DRIVERS=null
mkdir -p "$BUILD/reports"
# Window tests need a display: give the run a virtual one when there is none.
RUN=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  RUN=(xvfb-run -a -s "-screen 0 1280x720x24")
fi
# The long soak runs only when asked for (CORVENTA_NIGHTLY=1); every other test runs always.
if [ "${CORVENTA_NIGHTLY:-0}" = "1" ]; then
  "${RUN[@]}" ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" "$@"
else
  "${RUN[@]}" ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" -LE nightly "$@"
fi
