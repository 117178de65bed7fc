#!/usr/bin/env bash
# Checks the layer order and the house rules, then builds and tests,
# warnings as errors in every build:
#   build/release  plain Release (-O3): the whole suite and the benchmark
#                  programs (built, not run), so the libraries compile once
#                  and the -O3 build is held to warnings as errors too; the
#                  test programs' own files at -O1 (LHP_TEST_OPTIMIZE), a
#                  fifth less compile time than -O3
#   build/asan     AddressSanitizer + UndefinedBehaviorSanitizer, leak
#                  detection on, the whole suite; Debug (assertions on) at
#                  -O1, which runs the suite several times faster than -O0
#                  for a little more compile time; the test programs' own
#                  files at -O0 (they do little work, and compile in half
#                  the time)
# Both trees keep debug info of line tables only (LHP_LINE_TABLES): the
# file:line of every back trace at a fraction of the compile and link time.
# (RelWithDebInfo stays a supported build type, just not a tree here.)
# Usage: scripts/run_tests.sh [release|asan]   (both when no argument)
# LHP_NO_SKIPS=1 (set by .ci/run) makes a skipped test fail the run.
# Services started for the tests are stopped on exit, failed or not.
# At the end (failed or not) each step's wall time and CPU time (user + sys
# of the step's processes) are printed.
set -euo pipefail
cd "$(dirname "$0")/.."
which=${1:-all}
case "$which" in
  all | release | asan) ;;
  *) echo "usage: scripts/run_tests.sh [release|asan]" >&2; exit 2 ;;
esac
JOBS=$(nproc)

# ---- step times ----
step_report=()
# The CPU seconds (user + sys) of the finished child processes so far:
# bash's times, run in this shell (a subshell would count only its own).
times_file=$(mktemp)
children_cpu() {
  times > "$times_file"
  awk 'NR == 2 {
    n = split($0, f, " "); s = 0
    for (i = 1; i <= n; i++) { split(f[i], p, "m"); sub("s", "", p[2]); s += p[1] * 60 + p[2] }
    printf "%.1f\n", s }' "$times_file"
}
# step <name> <command...>: runs the command, noting its wall and CPU time.
step() {
  local name=$1; shift
  local wall0 wall1 cpu0 cpu1 rc=0
  wall0=$(date +%s.%N)
  children_cpu > "$times_file.0"
  "$@" || rc=$?
  wall1=$(date +%s.%N)
  children_cpu > "$times_file.1"
  read -r cpu0 < "$times_file.0"
  read -r cpu1 < "$times_file.1"
  step_report+=("$(awk -v n="$name" -v w0="$wall0" -v w1="$wall1" -v c0="$cpu0" -v c1="$cpu1" -v rc="$rc" \
    'BEGIN { printf "  %-18s %8.1f s wall %8.1f s CPU%s", n, w1 - w0, c1 - c0, rc ? "  (failed)" : "" }')")
  return "$rc"
}
print_steps() {
  [ "${#step_report[@]}" -gt 0 ] || return 0
  echo "run_tests: step times ($JOBS jobs)"
  printf '%s\n' "${step_report[@]}"
}
services_started=0
on_exit() {
  local rc=$?
  print_steps
  rm -f "$times_file" "$times_file.0" "$times_file.1"
  if [ "$services_started" = 1 ]; then lhp_stop_services; fi
  return "$rc"
}
trap on_exit EXIT

step deps bash scripts/install_deps.sh
step layers bash scripts/check_layers.sh
step house-rules bash scripts/check_house_rules.sh

wants() { [ "$which" = all ] || [ "$which" = "$1" ]; }

if wants release || wants asan; then
  # Services the tests need (a PostgreSQL server on loopback).
  source scripts/start_services.sh
  services_started=1
  trap 'exit 130' INT
  trap 'exit 143' TERM
  if [ "${LHP_NO_SKIPS:-0}" = 1 ] && [ -z "${LHP_TEST_PG:-}" ]; then
    echo "run_tests: no PostgreSQL for the server tests, and LHP_NO_SKIPS=1 lets none skip" >&2
    exit 1
  fi
fi

# configure_and_build <name> [--target <target>] <cmake options...>
configure_and_build() {
  local name=$1; shift
  local target=()
  if [ "${1:-}" = --target ]; then target=(--target "$2"); shift 2; fi
  step "$name configure" cmake -S . -B "build/$name" -G Ninja "$@"
  step "$name build" cmake --build "build/$name" -j "$JOBS" "${target[@]}"
}

run_suite() {
  configure_and_build "$@"
  step "$1 tests" bash scripts/run_ctest.sh "build/$1" --output-on-failure -j "$JOBS" --timeout 600
}

# lld links the large test programs in about half the time of the system linker.
fast_options=(-DLHP_WERROR=ON -DLHP_LINE_TABLES=ON -DLHP_LLD=ON)
if wants release; then
  run_suite release -DCMAKE_BUILD_TYPE=Release "${fast_options[@]}" -DLHP_BENCH=ON -DLHP_TEST_OPTIMIZE=-O1
fi
if wants asan; then
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions="$PWD/scripts/lsan.supp"
  CC=clang CXX=clang++ run_suite asan -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DLHP_WERROR=ON -DLHP_SANITIZE=ON \
    -DLHP_BENCH=OFF -DLHP_FUZZ=ON -DLHP_LINE_TABLES=ON -DLHP_LLD=ON -DLHP_TEST_OPTIMIZE=-O0
fi
