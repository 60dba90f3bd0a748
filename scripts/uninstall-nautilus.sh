#!/usr/bin/env bash
# Removes exactly what scripts/install-nautilus.sh installed, as listed in its manifest:
#   scripts/uninstall-nautilus.sh
set -euo pipefail
prefix=/usr
manifest="$prefix/share/tandrel/install_manifest.txt"

if [ ! -f "$manifest" ]; then
  echo "uninstall-nautilus: nothing to remove ($manifest is missing)" >&2
  exit 1
fi
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

files=()
while IFS= read -r path; do
  [ -n "$path" ] || continue
  case "$path" in
    "$prefix"/*) files+=("$path") ;;
    *) echo "uninstall-nautilus: not removing $path, which lies outside $prefix" >&2 ;;
  esac
done <"$manifest"

"${sudo[@]}" rm -f -- "${files[@]}"
# Tandrel's own folders (named tandrel) go too once empty; shared ones such as extensions-4 stay.
for path in "${files[@]}"; do
  folder=$(dirname -- "$path")
  if [ "$(basename -- "$folder")" = tandrel ] && [ -d "$folder" ]; then
    "${sudo[@]}" rmdir --ignore-fail-on-non-empty -- "$folder"
  fi
done

echo "Removed ${#files[@]} files. Restart Files to drop the menu: nautilus -q"
