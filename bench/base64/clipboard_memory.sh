#!/usr/bin/env bash
# Peak memory of the Base64 and data URI tools on many ten-million-byte pictures, the clipboard
# text written to /dev/null (--print).
#   bench/base64/clipboard_memory.sh [TANDREL]
# Prints, per case, the exit status, wall seconds and maximum resident set size.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
tandrel=${1:-$here/../../build/bin/tandrel}
[ -x "$tandrel" ] || { echo "build tandrel first: $tandrel" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TDL_HOME=$work/home
for i in $(seq 0 9); do head -c 10000000 /dev/urandom >"$work/p$i.png"; done
ten=("$work"/p*.png)

# case NAME ITEM PICTURE...
run_case() {
  local name=$1 item=$2
  shift 2
  local status=0
  /usr/bin/time -f "%e %M" -o "$work/time" "$tandrel" run "$item" --print -- "$@" >/dev/null 2>"$work/err" || status=$?
  read -r seconds kb < <(tail -n 1 "$work/time")  # after "Command exited with non-zero status"
  printf '%-28s exit %d  %6.2f s  %8d kB\n' "$name" "$status" "$seconds" "$kb"
}

run_case "Base64, 5 pictures" imageAction:14032 "${ten[@]:0:5}"
run_case "Base64, 10 pictures" imageAction:14032 "${ten[@]}"
run_case "data URI, 60 pictures" imageAction:14033 "${ten[@]}" "${ten[@]}" "${ten[@]}" "${ten[@]}" "${ten[@]}" "${ten[@]}"
