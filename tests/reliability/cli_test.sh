#!/usr/bin/env bash
# The command line as a player or a script types it: strict numbers, values that are not flags,
# reports that cannot be written, a second copy on one data folder, headless runs that end.
# One table: arguments, the exit code, words the output must hold.
# Usage: cli_test.sh CORVENTA WORKDIR
set -uo pipefail
CV=$1
WORK=$2
rm -rf "$WORK"
mkdir -p "$WORK"
export CORVENTA_DATA_DIR="$WORK/data"
fails=0
passes=0

# name | expected exit code | words in stdout+stderr | arguments...
check() {
  local name=$1 code=$2 words=$3
  shift 3
  local out rc
  out=$(timeout 60 "$CV" "$@" 2>&1)
  rc=$?
  if [ "$rc" != "$code" ] || ! grep -qF -- "$words" <<<"$out"; then
    echo "FAIL $name: exit $rc (wanted $code), output: ${out:0:400}"
    fails=$((fails + 1))
  else
    passes=$((passes + 1))
  fi
}

check "scene number too large"   1 'scene "99999999999999999999999" is not in'  --headless --scene 99999999999999999999999
check "seconds nan"              2 '--seconds: must be a finite number'         --headless --seconds nan
check "seconds inf"              2 '--seconds: must be a finite number'         --headless --seconds inf
check "frames nan"               2 '--frames'                                   --headless --frames nan
check "frames fraction"          2 '--frames'                                   --headless --frames 2.5
check "frames negative"          2 '--frames'                                   --headless --frames -1
check "frames too large"         2 '--frames'                                   --headless --frames 1e10
check "seed fraction"            2 '--seed'                                     --headless --seed 1.5
check "seed too large"           2 '--seed'                                     --headless --seed 99999999999999999999999
check "width not a number"       2 '--width'                                    --width wide
check "value swallowing a flag"  2 'got the flag "--headless"'                  --scene --headless
check "value missing at the end" 2 '--report'                                   --headless --report
check "unknown flag"             2 'frobnicate'                                 --frobnicate
check "report on a full disk"    1 'cannot write the report /dev/full'          --headless --frames 3 --report /dev/full
check "report written"           0 '"endReason": "frames"'                      --headless --frames 3 --report -
check "level ended headless"     0 '"result": "completed"'                      --headless --scene Gameplay --autoplay --seconds 600 --seed 7 --report -
check "version"                  0 'corventa 0.'                                 --version
check "windowed with a scene"    0 '"endReason": "frames"'                      --windowed --headless --frames 3 --report -
check "real-time limit"          0 '"endReason": "real-time limit"'             --headless --scene Sample --frames 1000000000 --max-real-seconds 0.3 --report -
check "content that is no folder" 1 '1 problem(s)'                              --check-content --content "$WORK/none"

# Without a display a window run says why and stops (over SSH it would otherwise look hung).
out=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$CV" --frames 3 2>&1)
rc=$?
if [ "$rc" != 1 ] || ! grep -qF 'no display to open the window on' <<<"$out"; then
  echo "FAIL no display: exit $rc (wanted 1), output: ${out:0:400}"; fails=$((fails + 1))
else passes=$((passes + 1)); fi

# SIGTERM (as SIGINT) ends the run cleanly: the report is written and the exit code is 0.
"$CV" --headless --scene Gameplay --seconds 100000 --max-real-seconds 60 --data-dir "$WORK/term" \
  --report "$WORK/term.json" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 100); do grep -q "state hash at frame" "$WORK/term/corventa.log" 2>/dev/null && break; sleep 0.1; done
kill -TERM "$pid"
wait "$pid"
rc=$?
if [ "$rc" != 0 ] || ! grep -qF '"endReason": "quit (SIGTERM)"' "$WORK/term.json" 2>/dev/null; then
  echo "FAIL SIGTERM: exit $rc (wanted 0), report: $(head -c 400 "$WORK/term.json" 2>/dev/null)"; fails=$((fails + 1))
else passes=$((passes + 1)); fi

# A second copy on the same data folder stops with a message and a non-zero exit. The first is
# known to hold the lock once its log shows a frame hash (the lock is taken before the scene).
LOCKDIR="$WORK/locked"
CORVENTA_DATA_DIR="$LOCKDIR" "$CV" --headless --scene Sample --frames 1000000000 --max-real-seconds 120 >/dev/null 2>&1 &
first=$!
for _ in $(seq 1200); do
  grep -q "state hash at frame" "$LOCKDIR/corventa.log" 2>/dev/null && break
  sleep 0.05
done
CORVENTA_DATA_DIR="$LOCKDIR" check "second copy"  3 'already running'        --headless --scene Sample --frames 10
kill "$first" 2>/dev/null
wait "$first" 2>/dev/null

echo "cli: $passes passed, $fails failed"
[ "$fails" = 0 ]
