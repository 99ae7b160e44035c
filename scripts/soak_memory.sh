#!/usr/bin/env bash
# Memory over an hour of game clock of the autopilot replaying the wave level, in the normal build
# (the clock runs as fast as the machine allows: about a minute and a half). Fails when the
# resident memory or the heap's live bytes at the end are more than 1 MiB above the warm sample
# (game minute 5). Nightly; the per-load check in seconds is LevelReplayMemory in app_tests.
#   scripts/soak_memory.sh [path/to/corventa] [game seconds]
set -euo pipefail
CV=${1:-build/app/corventa}
SECONDS_OF_PLAY=${2:-${CORVENTA_SOAK_SECONDS:-3600}}
DATA=$(mktemp -d)
trap 'rm -rf "$DATA"' EXIT
REPORT="$DATA/soak.json"
ALSOFT_DRIVERS=null "$CV" --headless --scene Gameplay --soak --seed 1 --seconds "$SECONDS_OF_PLAY" \
  --data-dir "$DATA" --report "$REPORT"
python3 - "$REPORT" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
s = r["soak"]
print(f"warm (minute {s['warmMinute']:.0f}): rss {s['warmRssKiB']} KiB, heap {s['warmHeapKiB']} KiB")
print(f"end  (minute {s['endMinute']:.0f}): rss {s['endRssKiB']} KiB, heap {s['endHeapKiB']} KiB")
print(f"growth: rss {s['rssGrowthKiBPerMinute']:.1f} KiB/min, heap {s['heapGrowthKiBPerMinute']:.1f} KiB/min; "
      f"{r.get('levelsCompleted', 0)} levels completed, {r.get('levelsFailed', 0)} failed")
bad = [k for k in ("Rss", "Heap") if s[f"end{k}KiB"] > s[f"warm{k}KiB"] + 1024]
if bad:
    sys.exit("memory grew more than 1 MiB over the soak: " + ", ".join(bad))
PY
