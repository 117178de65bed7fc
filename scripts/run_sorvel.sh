#!/usr/bin/env bash
# Builds the programs and runs the plan-data transfer Sorvel05 on a fresh
# copy of the bundled sample, which holds a source plan (source/DATA) and a
# target plan (target/DATA): transfers change only the copy. The copy's
# zrk.ini names both directories and switches the directory questions off;
# set LHP_ZRK_INI to run on other plans, LHP_JOBS to limit the build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "${LHP_JOBS:-$(nproc)}" --target Sorvel05 lhp_sample98
if [[ -z "${LHP_ZRK_INI:-}" ]]; then
  sample="$PWD/build/release/samples/sample98"
  copy="$(mktemp -d "${TMPDIR:-/tmp}/sorvel05-sample.XXXXXX")"
  cp -r "$sample/." "$copy/"
  # The sample's settings name the sample's own directories: point them at the copy.
  sed -i "s#$sample#$copy#g" "$copy/zrk.ini"
  echo "Sorvel05 works on a copy of the sample in $copy"
  echo "  from (Odkud): $copy/source/DATA"
  echo "  into (Kam):   $copy/target/DATA"
  export LHP_ZRK_INI="$copy/zrk.ini"
fi
exec build/release/apps/Sorvel05 "$@"
