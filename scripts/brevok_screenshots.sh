#!/usr/bin/env bash
# Takes the README's pictures of Brevok04 (docs/brevok04_running.png,
# docs/brevok04_main.png and docs/brevok04_errors.png) in a virtual X display, from a build tree
# (build/dev unless given).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/dev}"
cmake --build "$build" -j "${LHP_JOBS:-3}" --target brevok04_screenshots lhp_sample98
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/apps/brevok04_screenshots" "$build/samples/sample98" docs
