#!/usr/bin/env bash
# Builds the engine's and the framework's tests with ThreadSanitizer (clang,
# build/tsan) and runs them: the engine's drivers, shared tables and hooks are
# reached from several threads in those tests. Not a CI step (it does not fit
# the CI budget); run it before trusting a change to what threads share.
#   bash scripts/run_tsan.sh [gtest filter]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${LHP_JOBS:-3}"
CC=clang CXX=clang++ cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLHP_WERROR=ON \
  -DLHP_BENCH=OFF -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_C_FLAGS="-fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build build/tsan -j"$jobs" --target engine_tests framework_tests
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
filter="${1:-*}"
build/tsan/engine/engine_tests --gtest_filter="$filter" --gtest_brief=1
build/tsan/framework/framework_tests --gtest_filter="$filter" --gtest_brief=1
