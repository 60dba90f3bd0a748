#!/usr/bin/env bash
# `tandrel menu` as a whole process against `ls -l` of the same folder, side by side:
#   bench/extension/menu_process.sh [build folder]
# Prints hyperfine's table and the ratio of the means.
set -euo pipefail
build=${1:-$(cd "$(dirname "$0")/../.." && pwd)/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TDL_HOME=$work/root
mkdir -p "$work/folder"
for i in $(seq 1 20); do : > "$work/folder/file $i.txt"; done
: > "$work/folder/photo.png"
"$build/bin/tandrel" menu --target "$work/folder" >/dev/null   # seeds the storage root

hyperfine -N --warmup 20 --runs 300 --export-json "$work/times.json" \
  "ls -l $work/folder" \
  "$build/bin/tandrel menu --target $work/folder" \
  "$build/bin/tandrel menu $work/folder/photo.png $work/folder/file\ 1.txt"
python3 - "$work/times.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
ls = r[0]["mean"]
for x in r[1:]:
    print(f"{x['command'].split('/')[-1][:60]:60s} {x['mean']*1e3:7.2f} ms  = {x['mean']/ls:.2f}x ls -l ({ls*1e3:.2f} ms)")
PY
