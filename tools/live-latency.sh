#!/usr/bin/env bash
# Measures how long a mouse move takes to reach the screen in suitehost live:
# examples/eq-analyser.json playing on a virtual display (Xvfb) while xdotool
# drags the 3 kHz node back and forth, one move every STEP seconds, for a few
# seconds; then prints the --stats lines (the mouse line gives the mean,
# median, 95th percentile and longest time from a move to the frame that
# answers it on screen). Run from the repository after a build:
#   tools/live-latency.sh [MOVES] [STEP]    (defaults: 300 moves, 0.02 s apart)
set -euo pipefail
moves=${1:-300}
step=${2:-0.02}
# The drag: down on the node, then up and down by 60 pixels and right by 30.
drag="mousemove --window %1 654 147 sleep 0.3 mousedown 1"
for ((i = 0; i < moves; i++)); do
  y=$((147 + (i % 60 < 30 ? i % 30 : 30 - i % 30) * 2))
  x=$((654 + (i % 120 < 60 ? i % 60 : 60 - i % 60) / 2))
  drag+=" mousemove --window %1 $x $y sleep $step"
done
drag+=" mouseup 1"
seconds=$(awk -v m="$moves" -v s="$step" 'BEGIN { printf "%d", 4 + m * (s + 0.004) + 2 }')
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c "
  build/suitehost/suitehost live examples/eq-analyser.json --audio none --quit-after $seconds --stats > build/live-latency.txt &
  sleep 2.5
  timeout 30 xdotool search --sync --name '^eq-analyser' windowfocus --sync $drag
  wait"
grep -E '^(audio|editor):' build/live-latency.txt | grep -v ' pin '
