#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite, then the same suite built with the address
# and undefined-behaviour sanitizers: scripts/test.sh [--plain | --sanitize | --thread]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"

run_suite() {  # build folder, extra cmake arguments...
  local build=$1; shift
  cmake -S "$top" -B "$build" -G Ninja "$@" >/dev/null
  cmake --build "$build" -- -j2
  ctest --test-dir "$build" -j2 --output-on-failure --timeout 300
}

mode=${1:-all}
case "$mode" in
  --plain|all) run_suite "$top/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo ;;&
  --sanitize|all)
    # Leaks fail the run; the suppression file lists only leaks inside third-party libraries.
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions=$top/tests/support/lsan.supp:print_suppressions=0 \
      run_suite "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DTANDREL_SANITIZE=address,undefined ;;
  --thread)
    TSAN_OPTIONS=halt_on_error=1 run_suite "$top/build-tsan" -DCMAKE_BUILD_TYPE=Debug -DTANDREL_SANITIZE=thread ;;
  --plain|--sanitize) ;;
  *) echo "usage: scripts/test.sh [--plain | --sanitize | --thread]" >&2; exit 2 ;;
esac
