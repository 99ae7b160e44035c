#!/usr/bin/env bash
# Seeded random key, mouse, touch and pad events into a live level and the menu: no crash, no
# hang (the real-time limit and CTest's timeout), and the same seed gives the same end state, so a
# failure is replayed with the printed command.
# Usage: monkey_test.sh CORVENTA WORKDIR SCENE EVENTS SEED
set -euo pipefail
CV=$1
WORK=$2
SCENE=$3
EVENTS=$4
SEED=$5
rm -rf "$WORK"
mkdir -p "$WORK"
cmd=("$CV" --headless --scene "$SCENE" --monkey "$EVENTS" --seed "$SEED" --max-real-seconds 120)
echo "replay: ${cmd[*]}"
for run in 1 2; do
  CORVENTA_DATA_DIR="$WORK/run$run" "${cmd[@]}" --report "$WORK/run$run.json"
done
python3 - "$WORK" "$EVENTS" <<'PY'
import json, sys
work, events = sys.argv[1], int(sys.argv[2])
r1, r2 = (json.load(open(f"{work}/run{i}.json")) for i in (1, 2))
if r1["endReason"] != "monkey events sent" or r1["monkeyEvents"] < events:
    sys.exit(f"the run ended early: {r1['endReason']} after {r1.get('monkeyEvents')} events")
if r1["stateHash"] != r2["stateHash"] or r1["frames"] != r2["frames"]:
    sys.exit(f"same seed, different end: {r1['stateHash']} vs {r2['stateHash']}")
print(f"monkey: 2 passed, 0 failed; {r1['monkeyEvents']} events, {r1['frames']} frames, scene {r1['scene']}")
PY
