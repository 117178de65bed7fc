#!/usr/bin/env bash
# Builds the programs and runs the plan-data checker Brevok04 on the bundled sample plan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)"
if [ ! -x build/release/apps/Brevok04 ]; then
  echo "Brevok04 is not built yet: the framework libraries and their tests are in place;"
  echo "the checker program, the plan data sources and the sample plan come next."
  exit 0
fi
exec build/release/apps/Brevok04 "$@"
