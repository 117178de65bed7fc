#!/usr/bin/env bash
# Builds the programs and runs the management-set editor Dulmar05 on a fresh
# copy of the bundled sample plan, so that saving never changes the sample
# itself. The program asks for its plan in the general source search, which
# opens on the copy's target plan directory (DATA_OBECNE of the copy's
# zrk.ini); set LHP_ZRK_INI to run with other settings, LHP_JOBS to limit
# the build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "${LHP_JOBS:-$(nproc)}" --target Dulmar05 lhp_sample98
if [[ -z "${LHP_ZRK_INI:-}" ]]; then
  sample="$PWD/build/release/samples/sample98"
  copy="$(mktemp -d "${TMPDIR:-/tmp}/dulmar05-sample.XXXXXX")"
  cp -r "$sample/." "$copy/"
  # The sample's settings name the sample's own directories: point them at the copy.
  sed -i "s#$sample#$copy#g" "$copy/zrk.ini"
  sed -i "s#^\[DATABASE\]\r\?\$#&\nDATA_OBECNE=$copy/target/DATA\r#I" "$copy/zrk.ini"
  echo "Dulmar05 works on a copy of the sample in $copy"
  export LHP_ZRK_INI="$copy/zrk.ini"
fi
exec build/release/apps/Dulmar05 "$@"
