#!/usr/bin/env bash
# Same seed, same inputs, same state: the level's hash every 600 frames must match across two runs
# and across a run without --report (whose hashes are read from its log).
# Usage: determinism_test.sh CORVENTA WORKDIR [SCENE] [FRAMES]
set -euo pipefail
CV=$1
WORK=$2
SCENE=${3:-Gameplay}
FRAMES=${4:-1800}
rm -rf "$WORK"
mkdir -p "$WORK"
run() {  # name, extra args
  local name=$1
  shift
  CORVENTA_DATA_DIR="$WORK/$name" "$CV" --headless --scene "$SCENE" --seed 7 --frames "$FRAMES" "$@"
}
run a --report "$WORK/a.json"
run b --report "$WORK/b.json"
run c
python3 - "$WORK" "$FRAMES" <<'PY'
import json, re, sys
work, frames = sys.argv[1], int(sys.argv[2])
a = json.load(open(f"{work}/a.json"))
b = json.load(open(f"{work}/b.json"))
ha = [(h["frame"], h["hash"]) for h in a["stateHashes"]]
hb = [(h["frame"], h["hash"]) for h in b["stateHashes"]]
hc = [(int(m.group(1)), m.group(2)) for m in
      re.finditer(r"state hash at frame (\d+): ([0-9a-f]{16})", open(f"{work}/c/corventa.log").read())]
want = frames // 600
if len(ha) != want:
    sys.exit(f"expected {want} hashes, got {len(ha)}")
if len(set(h for _, h in ha)) < 2:
    sys.exit("the hash never changed: the level did not move")
if ha != hb:
    sys.exit(f"two runs differ: {ha} vs {hb}")
if ha != hc:
    sys.exit(f"the run without --report differs: {ha} vs {hc}")
print("determinism: 3 passed, 0 failed;", ha)
PY
