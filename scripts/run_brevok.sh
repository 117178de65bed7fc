#!/usr/bin/env bash
# Builds the programs and runs the plan-data checker Brevok04 on the bundled
# sample plan. The sample's own zrk.ini (written by the build beside the
# sample) names its plan directory and switches the directory question off;
# set LHP_ZRK_INI to run on another plan, LHP_JOBS to limit the build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "${LHP_JOBS:-$(nproc)}" --target Brevok04 lhp_sample98
export LHP_ZRK_INI="${LHP_ZRK_INI:-$PWD/build/release/samples/sample98/zrk.ini}"
exec build/release/apps/Brevok04 "$@"
