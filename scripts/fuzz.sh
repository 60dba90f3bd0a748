#!/usr/bin/env bash
# Runs a libFuzzer campaign on one fuzz target for the given number of seconds:
#   scripts/fuzz.sh TARGET SECONDS [libFuzzer option...]
# TARGET is icns, config, cut_list, api_json, import_answer, escape_controls, entry_program, entry_folders,
# exec_line, path_list, action_text, message_catalog or picture_kind. Builds with clang,
# libFuzzer and the address and undefined-behaviour sanitizers in build-fuzz/. The seeds in fuzz/corpus/TARGET
# are only read: new inputs go to build-fuzz/corpus/TARGET, a crash's reproducer to
# build-fuzz/findings/TARGET/ (copy it into fuzz/corpus/TARGET to keep it as a seed).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
targets="icns config cut_list api_json import_answer escape_controls entry_program entry_folders exec_line path_list action_text message_catalog picture_kind"

target=${1:-}
seconds=${2:-}
if [[ " $targets " != *" $target "* || ! "$seconds" =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer option...]   (TARGET: ${targets// /, })" >&2
  exit 2
fi
shift 2
if ! command -v clang++ >/dev/null || ! compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null; then
  echo "fuzz.sh needs clang and its libFuzzer: apt-get install -y clang libclang-rt-dev" >&2
  exit 2
fi

build=$top/build-fuzz
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTANDREL_SANITIZE=address,undefined -DTANDREL_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build "$build" --target "fuzz_$target" -- -j2

scratch=$build/corpus/$target
findings=$build/findings/$target
mkdir -p "$scratch" "$findings"
export LSAN_OPTIONS=suppressions=$top/tests/support/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# -timeout: an input that takes 10 s is a hang worth a reproducer.
exec "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$findings/" "$@" "$scratch" "$top/fuzz/corpus/$target"
