#!/usr/bin/env bash
# Regenerates docs/live.png: suitehost live playing examples/eq-analyser.json
# on a virtual display (Xvfb, no window manager, so the window's content
# alone), the pointer over the 3 kHz node, shot with the S key at 5.5 s
# (the analyser on IN V OUT by then). Run from the repository after a build.
set -euo pipefail
out=build/live-screenshot
rm -rf "$out"
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c "
  build/suitehost/suitehost live examples/eq-analyser.json --audio none --quit-after 7 --shots $out > /dev/null &
  sleep 5.5
  xdotool search --sync --name '^eq-analyser' windowfocus --sync mousemove --window %1 654 147 sleep 0.3 key s
  wait"
cp "$out/editor-0.png" docs/live.png
echo "wrote docs/live.png"
