#!/usr/bin/env bash
# LHP_NO_SKIPS=1 fails a ctest run that has a skipped test (a gtest's
# GTEST_SKIP, or a test's skip exit code) and names each one; without the
# switch, or with no skip in the run, the run passes.
# Usage: skip_switch_test.sh [c++ compiler]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
run_ctest=$root/scripts/run_ctest.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

build=$work/build
if ! cmake -S "$root/tests/scripts/skip_fixture" -B "$build" -G Ninja \
       ${1:+-DCMAKE_CXX_COMPILER="$1"} >"$work/build.log" 2>&1 \
   || ! cmake --build "$build" >>"$work/build.log" 2>&1; then
  cat "$work/build.log" >&2
  echo "FAIL: the fixture did not build" >&2
  exit 1
fi

failed=0
# switch | ctest selection | expected exit (0 or 1) | names the output must list
cases=(
  "1||1|Fixture.SkipsWithoutItsServer exits_with_skip_code"
  "1|Skips|1|Fixture.SkipsWithoutItsServer"
  "1|skip_code|1|exits_with_skip_code"
  "0||0|"
  "1|Passes|0|"
)
for c in "${cases[@]}"; do
  IFS='|' read -r switch select want names <<<"$c"
  rc=0
  LHP_NO_SKIPS=$switch bash "$run_ctest" "$build" ${select:+-R "$select"} >"$work/out" 2>&1 || rc=$?
  if [ $rc -ne 0 ]; then rc=1; fi
  if [ $rc -ne "$want" ]; then
    echo "FAIL: LHP_NO_SKIPS=$switch, tests '${select:-all}': exit $rc, expected $want" >&2
    cat "$work/out" >&2
    failed=1
    continue
  fi
  for n in $names; do
    if ! grep -q "^  $n\$" "$work/out"; then
      echo "FAIL: LHP_NO_SKIPS=$switch, tests '${select:-all}': $n not named as skipped" >&2
      cat "$work/out" >&2
      failed=1
    fi
  done
done
exit $failed
