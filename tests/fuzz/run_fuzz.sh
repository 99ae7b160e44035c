#!/usr/bin/env bash
# Runs one libFuzzer target for a while over its seeds. Crash inputs land in WORK/ and are named
# in the output: copy them into tests/fuzz/regressions/<target>/ to keep them as regressions.
# Usage: run_fuzz.sh TARGET WORK SECONDS SEED_DIR[,SEED_DIR...]
set -euo pipefail
BIN=$1
WORK=$2
SECS=$3
IFS=, read -r -a SEEDS <<<"$4"
rm -rf "$WORK"
mkdir -p "$WORK/corpus"
dirs=()
for d in "${SEEDS[@]}"; do [ -d "$d" ] && dirs+=("$d"); done
# The seeds first, every one: a regression input must still pass.
"$BIN" -runs=0 -rss_limit_mb=2048 -timeout=10 "${dirs[@]}"
# Then new inputs, into a corpus of this run's own (the source tree stays as it is).
exec "$BIN" -max_total_time="$SECS" -rss_limit_mb=2048 -timeout=10 -max_len=65536 \
  -artifact_prefix="$WORK/" -print_final_stats=1 "$WORK/corpus" "${dirs[@]}"
