#!/usr/bin/env bash
# Builds everything twice and runs the whole test suite in each build:
#   build/release  optimised, warnings are errors
#   build/asan     AddressSanitizer + UndefinedBehaviorSanitizer, leak detection on
# Usage: scripts/run_tests.sh [release|asan]   (both when no argument)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
if [ -f scripts/start_services.sh ]; then
  # Services the tests need (a PostgreSQL server on loopback).
  source scripts/start_services.sh
fi
JOBS=$(nproc)
which=${1:-all}

run_build() {
  local name=$1; shift
  cmake -S . -B "build/$name" -G Ninja "$@"
  cmake --build "build/$name" -j "$JOBS"
  (cd "build/$name" && ctest --output-on-failure -j "$JOBS" --timeout 600)
}

if [ "$which" = all ] || [ "$which" = release ]; then
  run_build release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLHP_WERROR=ON
fi
if [ "$which" = all ] || [ "$which" = asan ]; then
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions="$PWD/scripts/lsan.supp"
  CC=clang CXX=clang++ run_build asan -DCMAKE_BUILD_TYPE=Debug -DLHP_WERROR=ON -DLHP_SANITIZE=ON \
    -DLHP_BENCH=OFF -DLHP_FUZZ=ON
fi
