#!/usr/bin/env bash
# Peak memory of every action that takes a selection, given the longest lists `tandrel run
# --paths-from -` accepts, beside `xargs -0` reading the same list. The target: at most ten times
# the list plus 64 MiB.
#   bench/cli/paths_from_memory.sh [TANDREL]
# Prints, per list and action, the exit status, wall seconds, maximum resident set size, its
# ratio to the list, and whether it is within the target.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
tandrel=${1:-$here/../../build/bin/tandrel}
[ -x "$tandrel" ] || { echo "build tandrel first: $tandrel" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TDL_HOME=$work/home LC_ALL=C.UTF-8
mkdir -p "$work/into"
# Open with: an editor that is a plain program (it is started with every item, or fails to be).
"$tandrel" config set editors '["/bin/true"]' >/dev/null

# The lists, each at one of the limits: 250000 paths, or 64 MiB.
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
def write(name, paths):
    with open(f"{work}/{name}", "wb") as out:
        for p in paths:
            out.write(p + b"\0")
write("short", (b"/t/%d.png" % i for i in range(250000)))
write("usual", (b"/home/someone/Pictures/2024/holiday-%04d/IMG_%06d-after-the-rain.png" % (i // 100, i)
                for i in range(250000)))
deep = b"/a" * 2040
write("deep", (deep + b"/%d.png" % i for i in range(64 * 1024 * 1024 // (len(deep) + 12))))
PY

kb_of() { tail -n 1 "$1" | awk '{print $2}'; }

measure() {  # measure LIST NAME COMMAND...
  local list=$1 name=$2
  shift 2
  local status=0
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" <"$work/$list" >/dev/null 2>"$work/err" || status=$?
  read -r seconds kb < <(tail -n 1 "$work/time")
  local list_kb=$(( $(stat -c %s "$work/$list") / 1024 ))
  local target=$(( 10 * list_kb + 65536 ))
  printf '  %-22s exit %d %7.2f s %9d kB  %5.1f x list  %s\n' "$name" "$status" "$seconds" "$kb" \
    "$(echo "$kb / $list_kb" | bc -l)" "$([ "$kb" -le "$target" ] && echo within || echo OVER)"
}

for list in short usual deep; do
  size=$(stat -c %s "$work/$list")
  count=$(tr -cd '\0' <"$work/$list" | wc -c)
  printf '%s: %d paths, %d kB (target %d kB)\n' "$list" "$count" $((size / 1024)) $((10 * size / 1024 + 65536))
  measure "$list" "xargs -0 true" xargs -0 true
  run=("$tandrel" run --paths-from - --path-count "$count" --target "$work/into")
  measure "$list" "copy path, shell" "${run[@]:0:2}" copyPath:13004 "${run[@]:2}" --print
  measure "$list" "cut" "${run[@]:0:2}" cut:10000 "${run[@]:2}"
  measure "$list" "paste (of that cut)" "$tandrel" run paste:0 --kind container --target "$work/into"
  measure "$list" "open with" "${run[@]:0:2}" openWith:12000 "${run[@]:2}"
  measure "$list" "image tool (to JPG)" "${run[@]:0:2}" imageAction:14002 "${run[@]:2}"
  measure "$list" "send to Ombrix" "${run[@]:0:2}" sendToOmbrix:10000 "${run[@]:2}"
done
