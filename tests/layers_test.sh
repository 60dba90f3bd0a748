#!/usr/bin/env bash
# Every room includes only rooms below it, so there is no arrow back up and no circle:
#   hosts > extension, settings > images, companion > actions > storage > platform
#   layers_test.sh SOURCE_DIR
set -uo pipefail
cd "$1" || exit 1
declare -A rank=([hosts]=6 [extension]=5 [settings]=5 [images]=4 [companion]=4 [actions]=3 [storage]=2 [platform]=1)
failures=0
for room in "${!rank[@]}"; do
  while IFS= read -r line; do
    file=${line%%:*}
    target=$(sed -n 's/.*#include "\([a-z_]*\)\/.*/\1/p' <<<"${line#*:}")
    [ -n "$target" ] && [ "$target" != "$room" ] && [ -n "${rank[$target]:-}" ] || continue
    if [ "${rank[$target]}" -ge "${rank[$room]}" ]; then
      echo "FAIL: $file ($room) includes $target, which is not below it"; failures=$((failures + 1))
    fi
  done < <(grep -rn --include='*.h' --include='*.cpp' '^#include "' "$room")
done
[ "$failures" -eq 0 ] && echo "every include points down"
exit $((failures > 0))
