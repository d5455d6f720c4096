#!/usr/bin/env bash
# Regenerates docs/lv2-jalv.png: "Meridian EQ" from build/lv2/ in jalv.gtk3,
# with JACK's dummy driver, on a virtual display (Xvfb, no window manager, so
# jalv's window without a frame), as the test Lv2Jalv opens it: the picture is
# the test's first shot. Run from the repository after a build.
set -euo pipefail
SUITE_LV2_JALV_PICTURE="$PWD/docs/lv2-jalv.png" MESA_SHADER_CACHE_DISABLE=true \
  xvfb-run -a -s "-screen 0 1280x1024x24" build/tests/lv2/lv2_jalv_tests
echo "wrote docs/lv2-jalv.png"
