#!/usr/bin/env bash
# The long checks, for a nightly run: ten minutes of each fuzz target, 2,000 SIGKILLs of the
# store, two million monkey events, the one-hour soak under sanitizers, then the whole suite
# under sanitizers. Each part reports on its own; the script fails if any did.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1
BUILD=${CORVENTA_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVENTA_BUILD_TESTS=ON >/dev/null && cmake --build "$BUILD" -j"$(nproc)" || exit 1
export ALSOFT_DRIVERS=null
RUN=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then RUN=(xvfb-run -a -s "-screen 0 1280x720x24"); fi
failed=0
CORVENTA_KILLS=2000 ctest --test-dir "$BUILD" --output-on-failure -L crash || failed=1
ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" -L long-run || failed=1
bash scripts/soak.sh || failed=1
bash scripts/sanitize.sh || failed=1
exit $failed
