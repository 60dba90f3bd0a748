#!/usr/bin/env bash
# Every RUNPATH entry of the built files names an existing folder, and none is empty: the loader
# reads an empty entry as the current folder. The build tree has the installed layout, so these
# are the RUNPATHs that get installed.
#   runpath_test.sh FILE...
set -uo pipefail
failures=0
for file in "$@"; do
  runpath=$(readelf -d "$file" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  [ -n "$runpath" ] || continue
  if [[ ":$runpath:" == *::* ]]; then
    echo "FAIL: $file has an empty RUNPATH entry: [$runpath]"; failures=$((failures + 1))
  fi
  IFS=: read -r -a entries <<<"$runpath"
  for entry in "${entries[@]}"; do
    folder=${entry//\$ORIGIN/$(dirname "$file")}
    if [ -n "$entry" ] && [ ! -d "$folder" ]; then
      echo "FAIL: $file has RUNPATH entry $entry, and $folder does not exist"; failures=$((failures + 1))
    fi
  done
done
[ "$failures" -eq 0 ] && echo "runpath: $# files, every entry a folder"
exit $((failures > 0))
