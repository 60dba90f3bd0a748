#!/usr/bin/env bash
# Builds Tandrel and installs the GNOME Files (Nautilus 43) module and the `tandrel` command:
#   scripts/install-nautilus.sh
# Nautilus loads extension modules only from its own folder,
# /usr/lib/x86_64-linux-gnu/nautilus/extensions-4 (nothing under the home folder), so this is a
# system-wide install under /usr, done with sudo when not run as root. What it installed is
# listed in /usr/share/tandrel/install_manifest.txt; scripts/uninstall-nautilus.sh removes it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
prefix=/usr
build="$top/build-install"
manifest_copy="$prefix/share/tandrel/install_manifest.txt"

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DTANDREL_TESTS=OFF -DTANDREL_BENCH=OFF >/dev/null
cmake --build "$build" --target tandrel tandrel_images tandrel_companion tandrel_nautilus -- -j2

extension_dir=$(pkg-config --variable=extensiondir libnautilus-extension-4)
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$build/CMakeCache.txt")
if [ "$prefix/$libdir/nautilus/extensions-4" != "$extension_dir" ]; then
  echo "install-nautilus: Nautilus reads extensions from $extension_dir, not $prefix/$libdir/nautilus/extensions-4" >&2
  exit 1
fi

# The command with its libraries, and the Files module alone (the build also holds the modules
# of other file managers).
"${sudo[@]}" cmake --install "$build" --component Unspecified
"${sudo[@]}" cmake --install "$build" --component nautilus
# Keep the list of installed files where the uninstaller finds it, listing itself too.
{ cat "$build/install_manifest_Unspecified.txt"; echo; cat "$build/install_manifest_nautilus.txt"; echo
  echo "$manifest_copy"; } | sed '/^$/d' >"$build/install_manifest.all"
"${sudo[@]}" install -D -m 644 "$build/install_manifest.all" "$manifest_copy"

echo "Installed: $prefix/bin/tandrel and $extension_dir/libtandrel-nautilus.so"
echo "Restart Files to load the menu: nautilus -q"
