#!/usr/bin/env bash
# The whole test suite (less the nightly soak) built with AddressSanitizer and
# UndefinedBehaviorSanitizer. Leaks inside the system's GL and D-Bus libraries are suppressed
# (tests/sanitizers/lsan.supp); everything else fails the run.
# Usage: scripts/sanitize.sh [extra ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD=${CORVENTA_ASAN_BUILD_DIR:-build-asan}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVENTA_SANITIZE=ON -DCORVENTA_FUZZ=OFF -DCORVENTA_BUILD_TESTS=ON >/dev/null
cmake --build "$BUILD" -j"$(nproc)"
export ALSOFT_DRIVERS=null
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0
RUN=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  RUN=(xvfb-run -a -s "-screen 0 1280x720x24")
fi
"${RUN[@]}" ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" -LE "nightly|fuzz" "$@"
