#!/usr/bin/env bash
# Sets up, builds and runs the `tandrel` command: scripts/run.sh [tandrel arguments...]
# With no arguments it shows the menu of the current folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" --target tandrel -- -j2 >/dev/null
if [ $# -eq 0 ]; then set -- menu; fi
exec "$top/build/bin/tandrel" "$@"
