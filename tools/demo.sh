#!/usr/bin/env bash
# Builds what the example patches need (suitehost and the plug-ins they load,
# and the LV2 bundles made of them; no tests or benchmarks) and runs
# examples/eq-analyser.json: a real recording
# through the ten-band equaliser, edited by eqscape, with fftfeed analysing the
# equaliser's input and output into the editor. The processed audio and the
# editor's frames land in build/eq-analyser/.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset default >/dev/null
cmake --build --preset default --target suitehost eqscape eqcore fftfeed needlepair lv2_bundles

echo
build/suitehost/suitehost run examples/eq-analyser.json --out build/eq-analyser
