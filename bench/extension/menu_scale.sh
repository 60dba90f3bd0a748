#!/usr/bin/env bash
# The folder menu over 100,000 templates as a whole process, against `ls -U` of the template
# folder (an unsorted listing, the floor of any menu that shows its first entries):
#   bench/extension/menu_scale.sh [build folder] [another build folder, e.g. of an older commit]
# Target: `tandrel menu` within 4x of `ls -U`. Prints hyperfine's table and each ratio.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
builds=("${@:-$top/build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TDL_HOME=$work/root
mkdir -p "$TDL_HOME/Templates" "$work/folder"
python3 - "$TDL_HOME/Templates" <<'PY'
import os, sys
for i in range(100_000):
    os.close(os.open(os.path.join(sys.argv[1], f"Template {i}.txt"), os.O_CREAT | os.O_WRONLY, 0o644))
PY
commands=("ls -U $TDL_HOME/Templates")
for build in "${builds[@]}"; do
  "$build/bin/tandrel" config set showOmbrix false >/dev/null
  commands+=("$build/bin/tandrel menu --target $work/folder")
done

hyperfine -N --warmup 5 --runs 40 --export-json "$work/times.json" "${commands[@]}"
python3 - "$work/times.json" <<'PY'
import json, sys
ls, *menus = json.load(open(sys.argv[1]))["results"]
for menu in menus:
    print(f"{menu['command'].split()[0]}: {menu['mean']*1e3:.1f} ms / ls -U {ls['mean']*1e3:.1f} ms = {menu['mean']/ls['mean']:.2f}x")
PY
