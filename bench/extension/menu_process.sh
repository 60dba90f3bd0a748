#!/usr/bin/env bash
# `tandrel menu` as a whole process against `ls -l` of the same folder, side by side:
#   bench/extension/menu_process.sh [build folder] [another build folder, e.g. of an older commit]
# Each build is installed into a scratch folder first and measured from there, as users run it
# (and as older builds must be: their build trees carried RUNPATHs padded with empty entries).
# Prints hyperfine's table and the ratio of each mean to that of `ls -l`.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
builds=("${@:-$top/build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TDL_HOME=$work/root
mkdir -p "$work/folder"
for i in $(seq 1 20); do : > "$work/folder/file $i.txt"; done
: > "$work/folder/photo.png"

commands=("ls -l $work/folder")
for n in "${!builds[@]}"; do
  DESTDIR="$work/installed$n" cmake --install "${builds[$n]}" --component Unspecified >/dev/null
  tandrel=$(find "$work/installed$n" -path '*/bin/tandrel' -type f)
  "$tandrel" menu --target "$work/folder" >/dev/null   # seeds the storage root
  commands+=("$tandrel menu --target $work/folder" "$tandrel menu $work/folder/photo.png $work/folder/file\ 1.txt")
done

hyperfine -N --warmup 20 --runs 300 --export-json "$work/times.json" "${commands[@]}"
python3 - "$work/times.json" "$work" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
ls = r[0]["mean"]
for x in r[1:]:
    name = x["command"].replace(sys.argv[2] + "/", "")
    print(f"{name[:70]:70s} {x['mean']*1e3:7.2f} ms  = {x['mean']/ls:.2f}x ls -l ({ls*1e3:.2f} ms)")
PY
