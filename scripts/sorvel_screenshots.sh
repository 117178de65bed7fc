#!/usr/bin/env bash
# Takes the README's pictures of Sorvel05 (docs/sorvel05_dilce.png,
# docs/sorvel05_skupiny.png, docs/sorvel05_nahraj.png) in a virtual X
# display, from a build tree (build/dev unless given).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/dev}"
cmake --build "$build" -j "${LHP_JOBS:-3}" --target sorvel05_screenshots lhp_sample98
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/apps/sorvel05_screenshots" "$build/samples/sample98" docs
