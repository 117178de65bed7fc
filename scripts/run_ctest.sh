#!/usr/bin/env bash
# Runs ctest in a build directory. With LHP_NO_SKIPS=1 a skipped test fails
# the run: a test that skips because its server or peer program is missing
# has not shown anything, so CI must not count it as passed.
# Usage: scripts/run_ctest.sh <build-dir> [ctest options...]
# Skips are read from ctest's JUnit report, which marks every test ctest
# counts as skipped (a gtest's GTEST_SKIP, SKIP_RETURN_CODE,
# SKIP_REGULAR_EXPRESSION) the same way. Disabled tests (DISABLED_ in
# gtest) are tools run by hand and do not count.
set -euo pipefail
build=$1; shift
report="$build/ctest-junit.xml"
rm -f "$report"
(cd "$build" && ctest --output-junit "$(basename "$report")" "$@")

if [ "${LHP_NO_SKIPS:-0}" = 1 ]; then
  if [ ! -f "$report" ]; then
    echo "run_ctest: ctest wrote no report ($report); cannot tell whether a test skipped" >&2
    exit 1
  fi
  skipped=$(awk '
    match($0, /<testcase name="[^"]*"/) { name = substr($0, RSTART + 16, RLENGTH - 17) }
    /<skipped[ >\/]/ { print "  " name }' "$report")
  if [ -n "$skipped" ]; then
    echo "run_ctest: these tests skipped, and LHP_NO_SKIPS=1 counts a skip as a failure:" >&2
    echo "$skipped" >&2
    exit 1
  fi
fi
