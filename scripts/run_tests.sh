#!/usr/bin/env bash
# Checks the layer order and the house rules, then builds and tests,
# warnings as errors in every build:
#   build/release  optimised with debug info, the whole suite
#   build/bench    plain Release, the benchmarks' build: built, not run
#   build/asan     AddressSanitizer + UndefinedBehaviorSanitizer, leak
#                  detection on, the whole suite
# Usage: scripts/run_tests.sh [release|bench|asan]   (all three when no argument)
# LHP_NO_SKIPS=1 (set by .ci/run) makes a skipped test fail the run.
# Services started for the tests are stopped on exit, failed or not.
set -euo pipefail
cd "$(dirname "$0")/.."
which=${1:-all}
case "$which" in
  all | release | bench | asan) ;;
  *) echo "usage: scripts/run_tests.sh [release|bench|asan]" >&2; exit 2 ;;
esac
bash scripts/install_deps.sh
bash scripts/check_layers.sh
bash scripts/check_house_rules.sh
JOBS=$(nproc)

wants() { [ "$which" = all ] || [ "$which" = "$1" ]; }

if wants release || wants asan; then
  # Services the tests need (a PostgreSQL server on loopback).
  source scripts/start_services.sh
  trap lhp_stop_services EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  if [ "${LHP_NO_SKIPS:-0}" = 1 ] && [ -z "${LHP_TEST_PG:-}" ]; then
    echo "run_tests: no PostgreSQL for the server tests, and LHP_NO_SKIPS=1 lets none skip" >&2
    exit 1
  fi
fi

configure_and_build() {
  local name=$1; shift
  cmake -S . -B "build/$name" -G Ninja "$@"
  cmake --build "build/$name" -j "$JOBS"
}

run_suite() {
  configure_and_build "$@"
  bash scripts/run_ctest.sh "build/$1" --output-on-failure -j "$JOBS" --timeout 600
}

if wants release; then
  run_suite release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLHP_WERROR=ON
fi
if wants bench; then
  configure_and_build bench -DCMAKE_BUILD_TYPE=Release -DLHP_WERROR=ON
fi
if wants asan; then
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions="$PWD/scripts/lsan.supp"
  CC=clang CXX=clang++ run_suite asan -DCMAKE_BUILD_TYPE=Debug -DLHP_WERROR=ON -DLHP_SANITIZE=ON \
    -DLHP_BENCH=OFF -DLHP_FUZZ=ON
fi
