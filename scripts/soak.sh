#!/usr/bin/env bash
# One hour of game clock of the autopilot replaying the wave level, built with AddressSanitizer and
# UndefinedBehaviorSanitizer. Fails on any sanitizer report, or when memory keeps growing over the
# second half of the run. Long: run nightly (CORVENTA_NIGHTLY=1 scripts/test.sh runs it too).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD=${CORVENTA_ASAN_BUILD_DIR:-build-asan}
SECONDS_OF_PLAY=${CORVENTA_SOAK_SECONDS:-3600}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVENTA_SANITIZE=ON -DCORVENTA_FUZZ=OFF >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target corventa
export ALSOFT_DRIVERS=null
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp
DATA=$(mktemp -d)
REPORT="$BUILD/soak.json"
"$BUILD/app/corventa" --headless --scene Gameplay --soak --seed 1 --seconds "$SECONDS_OF_PLAY" \
  --data-dir "$DATA" --report "$REPORT"
python3 - "$REPORT" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
s = r.get("memorySamplesKiB", [])
print("memory samples (KiB):", s)
if len(s) >= 6:
    half = s[len(s) // 2:]
    growth = half[-1] - half[0]
    # Allow allocator noise; a leak of a level's worth per replay would be far more.
    if growth > max(8192, half[0] * 0.05):
        sys.exit(f"memory still growing over the second half: +{growth} KiB")
print("soak ok:", r.get("frames"), "frames,", r.get("gameSeconds"), "game seconds")
PY
