#!/usr/bin/env bash
# Takes the README's pictures of Dulmar05 (docs/dulmar05_page1.png ..
# docs/dulmar05_page5.png, one per page of the main form) in a virtual X
# display, from a build tree (build/dev unless given).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/dev}"
cmake --build "$build" -j "${LHP_JOBS:-3}" --target dulmar05_screenshots lhp_sample98
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/apps/dulmar05_screenshots" "$build/samples/sample98" docs
