#!/usr/bin/env bash
# Builds the programs and runs the plan-data checker Brevok04 on a plan of
# its own, so that its runs change neither the sample the build writes nor
# the copies the tests make of it:
#   bash scripts/run_brevok.sh            the bundled sample plan, copied to
#                                         build/release/brevok/sample98 when
#                                         that is missing (delete it to start
#                                         over)
#   LHP_LARGE_PLAN=500 bash scripts/...   a generated plan of 500
#                                         compartments with its management
#                                         sets, in build/release/brevok/large500
# Each plan's zrk.ini names its plan directory, its code lists and (the
# sample) its GIS tables, and switches the directory question off. Set
# LHP_ZRK_INI to run on another plan, LHP_JOBS to limit the build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
targets=(Brevok04 lhp_sample98)
if [ -n "${LHP_LARGE_PLAN:-}" ]; then targets+=(make_large_plan make_sample_rsl); fi
cmake --build build/release -j "${LHP_JOBS:-$(nproc)}" --target "${targets[@]}"
runs="$PWD/build/release/brevok"
mkdir -p "$runs"

# Points every path of a zrk.ini copied from $2 at $3 (the files are cp1250;
# the paths are ASCII).
repoint() { sed -i "s#$2#$3#g" "$1"; }

if [ -z "${LHP_ZRK_INI:-}" ] && [ -n "${LHP_LARGE_PLAN:-}" ]; then
  n="$LHP_LARGE_PLAN"
  case "$n" in ''|*[!0-9]*) echo "LHP_LARGE_PLAN must be a number of compartments" >&2; exit 2 ;; esac
  plan="$runs/large$n"
  if [ ! -f "$plan/zrk.ini" ]; then
    rm -rf "$plan" "$plan.rsl"
    build/release/samples/make_large_plan samples/sample98 "$plan" "$n"
    # make_sample_rsl writes the management-set definitions into each data
    # set's RSL directory below a directory: one staged there.
    mkdir -p "$plan.rsl/plan/source/RSL"
    build/release/samples/make_sample_rsl samples/sample98 "$plan.rsl"
    cp -f "$plan.rsl/plan/source/RSL/"* "$plan/RSL/"
    rm -rf "$plan.rsl"
    printf '[DATABASE]\r\nDATA=PATH=%s\r\nSORVEL=NE\r\nCISELNIK=%s\r\n' "$plan/DATA" "$plan/CISELNIK" > "$plan/zrk.ini"
  fi
  export LHP_ZRK_INI="$plan/zrk.ini"
elif [ -z "${LHP_ZRK_INI:-}" ]; then
  sample="$PWD/build/release/samples/sample98"
  plan="$runs/sample98"
  if [ ! -f "$plan/zrk.ini" ]; then
    rm -rf "$plan"
    cp -r "$sample" "$plan"
    repoint "$plan/zrk.ini" "$sample" "$plan"
  fi
  export LHP_ZRK_INI="$plan/zrk.ini"
fi
exec build/release/apps/Brevok04 "$@"
