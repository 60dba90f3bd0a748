#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite, then the same suite built with the address
# and undefined-behaviour sanitizers, then the quick suites under the thread sanitizer and built
# with clang against libc++. As root, the plain suite runs instead inside the build of the Debian
# packages, which are then installed, used and removed; and the same is done on the other Debian
# release (12 or 13) and on Debian unstable, each in a root of its own:
# scripts/test.sh [--plain | --sanitize | --thread-quick | --libcxx | --thread | --package | --other-release | --sid]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"

run_suite() {  # build folder, extra cmake arguments...
  local build=$1; shift
  cmake -S "$top" -B "$build" -G Ninja "$@" >/dev/null
  cmake --build "$build" -- -j2
  ctest --test-dir "$build" -j2 --output-on-failure --timeout 300
}

# A package build's log holds no compiler warning.
no_warnings() {  # stage name, build log
  if grep -E '^[^ ]+:[0-9]+:[0-9]+: warning:' "$2"; then
    echo "$1: the build has warnings" >&2
    return 1
  fi
}

# The Debian packages, built once with the test suite, which the build runs: install them with
# apt, use the installed files, remove them. Installing needs root; the default run includes this
# stage only when it runs as root, and then takes the suite from it rather than from a plain
# build of its own.
package_stage() {
  local started=$SECONDS sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  DEB_BUILD_OPTIONS="parallel=2" "$top/scripts/package.sh" "$top/build-package-out"
  no_warnings "package stage" "$top/build-package-out/build.log"
  echo "package stage: built without warnings, suite passed after $((SECONDS - started)) s"
  "${sudo[@]}" bash "$top/tests/packaging/installed_test.sh" "$top/build-package-out"
  echo "package stage: $((SECONDS - started)) s"
}

# Another release, in a clean root of it (made with mmdebstrap, kept in build-roots/), in one build:
# the packages built there with their test suite, which the build runs, and a compiler warning
# fails the stage; then they are installed with apt, used and purged.
release_stage() {  # release
  local started=$SECONDS release=$1 out=$top/build-package-out-$1
  "$top/scripts/release-root.sh" "$release" >/dev/null
  echo "$release stage: root ready after $((SECONDS - started)) s"
  DEB_BUILD_OPTIONS="parallel=2" "$top/scripts/package.sh" "$out" --release "$release"
  no_warnings "$release stage" "$out/build.log"
  echo "$release stage: built without warnings, suite passed after $((SECONDS - started)) s"
  installed_stage "$release"
  echo "$release stage: $((SECONDS - started)) s"
}

# The packages of a release, installed with apt in its root, used and purged.
installed_stage() {  # release
  # The root keeps no package lists: apt fetches them to find what the packages need at run time
  # beyond the build dependencies (kio6 for the Dolphin plugin).
  "$top/scripts/release-root.sh" "$1" -- bash -c "apt-get update -qq -o Acquire::Retries=5 &&
    bash tests/packaging/installed_test.sh /src/build-package-out-$1"
}

# The other Debian release of 12 and 13.
other_release_stage() {
  local running other
  running=$("$top/scripts/install-deps.sh" --release)
  case $running in bookworm) other=trixie ;; trixie) other=bookworm ;;
    *) echo "other-release stage: this is not Debian 12 or 13" >&2; return 1 ;; esac
  release_stage "$other"
}

mode=${1:-all}
case "$mode" in
  --plain|all)
    if [ "$mode" = all ] && [ "$(id -u)" -eq 0 ]; then
      echo "plain suite: run by the package stage, in the packages' own build"
    else
      run_suite "$top/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    fi ;;&
  --sanitize|all)
    # Leaks fail the run; the suppression file lists only leaks inside third-party libraries.
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions=$top/tests/support/lsan.supp:print_suppressions=0 \
      run_suite "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DTANDREL_SANITIZE=address,undefined ;;&
  --thread-quick|all)
    # The suites that finish quickly under the thread sanitizer. The others wait on GLib, libvips
    # and the codecs, which are not instrumented: `--thread` runs them all, for a long look.
    quick=(storage_tests actions_tests images_core_tests translation_tests fuzz_icns fuzz_config fuzz_cut_list
           fuzz_import_answer fuzz_escape_controls fuzz_entry_program fuzz_path_list fuzz_action_text fuzz_message_catalog
           fuzz_picture_kind fuzz_entry_folders fuzz_exec_line)
    cmake -S "$top" -B "$top/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTANDREL_SANITIZE=thread >/dev/null
    cmake --build "$top/build-tsan" --target "${quick[@]}" -- -j2
    # Suites in the same folders that were not built here are left out by name.
    for dir in tests/storage tests/actions tests/images tests/translation fuzz; do
      TSAN_OPTIONS=halt_on_error=1 ctest --test-dir "$top/build-tsan/$dir" -j2 --output-on-failure --timeout 300 \
        -E '_NOT_BUILT$|^fuzz_replay\.api_json$|^stop_run_tests$'
    done ;;&
  --libcxx|all)
    # The core, the command and the quick suites built with clang against libc++, the C++ library
    # of the other platform (the core's __APPLE__ branches); GoogleTest is built from source for it.
    CC=clang CXX=clang++ CXXFLAGS=-stdlib=libc++ LDFLAGS=-stdlib=libc++ \
      cmake -S "$top" -B "$top/build-libcxx" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTANDREL_GTEST_SOURCE=ON \
            -DTANDREL_DOLPHIN=OFF >/dev/null
    cmake --build "$top/build-libcxx" --target tandrel storage_tests actions_tests images_core_tests translation_tests -- -j2
    for dir in tests/storage tests/actions tests/images tests/translation; do
      ctest --test-dir "$top/build-libcxx/$dir" -j2 --output-on-failure --timeout 300 -E '_NOT_BUILT$|^stop_run_tests$'
    done ;;&
  --package|all)
    if [ "$mode" = --package ] || [ "$(id -u)" -eq 0 ]; then
      package_stage
    else
      echo "package stage skipped: installing packages needs root (scripts/test.sh --package asks sudo)"
    fi ;;&
  --other-release|all)
    if [ "$mode" = --other-release ] || [ "$(id -u)" -eq 0 ]; then
      other_release_stage
    else
      echo "other-release stage skipped: mmdebstrap and chroot need root (run scripts/test.sh --other-release as root)"
    fi ;;&
  --sid|all)
    # Debian unstable, built with its own compiler (gcc 16): its KF6 libraries need that gcc's
    # libstdc++, so an older gcc cannot link the Dolphin plugin there.
    if [ "$mode" = --sid ] || [ "$(id -u)" -eq 0 ]; then
      release_stage sid
    else
      echo "sid stage skipped: mmdebstrap and chroot need root (run scripts/test.sh --sid as root)"
    fi ;;&
  --thread)
    TSAN_OPTIONS=halt_on_error=1 run_suite "$top/build-tsan" -DCMAKE_BUILD_TYPE=Debug -DTANDREL_SANITIZE=thread ;;
  --plain|--sanitize|--thread-quick|--libcxx|--package|--other-release|--sid|all) ;;
  *) echo "usage: scripts/test.sh [--plain | --sanitize | --thread-quick | --libcxx | --thread | --package | --other-release | --sid]" >&2; exit 2 ;;
esac
