#!/usr/bin/env bash
# Installs the built packages with apt on this machine, uses the installed files, removes the
# packages again and checks that nothing of them is left. Needs root.
#   installed_test.sh DEBDIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
debdir=$(cd "$1" && pwd)
export DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

debs=()
packages=()
for deb in "$debdir"/*.deb; do
  case $deb in *-dbgsym_*) continue ;; esac
  debs+=("$deb")
  packages+=("$(dpkg-deb -f "$deb" Package)")
done
[ ${#debs[@]} -gt 0 ] || { echo "installed_test: no packages in $debdir" >&2; exit 1; }
version=$(dpkg-deb -f "${debs[0]}" Version)

apt-get install -y -qq -o DPkg::Lock::Timeout=600 "${debs[@]}" >/dev/null || { echo "installed_test: apt-get install failed" >&2; exit 1; }
mapfile -t installed < <(dpkg -L "${packages[@]}" | grep -vx '/\.' | sort -u)
echo "installed: ${packages[*]} ($version), ${#installed[@]} paths"

# The command, its manual page and its version.
same() { [ "$2" = "$3" ] || fail "$1: expected [$2], got [$3]"; }
same "tandrel --version" "tandrel ${version%-*}" "$(/usr/bin/tandrel --version)"
man -w tandrel >/dev/null 2>&1 || fail "man cannot find the tandrel page"
man -P cat tandrel 2>/dev/null | grep -q 'EXIT STATUS' || fail "the manual page does not render"

# The menu and one image action from the installed files; the modules come from the private folder.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
private=/usr/lib/$multiarch/tandrel
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TDL_HOME="$work/home"
base64 -d >"$work/photo.png" <<<'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC'
(cd "$work" && /usr/bin/tandrel menu --json photo.png) | grep -q '"title":"图片"' ||
  fail "the installed command's menu for a picture has no 图片"
LD_DEBUG=files /usr/bin/tandrel run '图片/转为 JPG' "$work/photo.png" 2>"$work/loader.txt" ||
  fail "the installed command could not convert a picture: $(grep -v '^ *[0-9]*:' "$work/loader.txt")"
[ -f "$work/photo.jpg" ] || fail "no photo.jpg was written"
# The installed catalogues: English and Traditional Chinese menus, each found in its own place.
for language in en zh_TW; do
  [ -f "/usr/share/locale/$language/LC_MESSAGES/tandrel.mo" ] || fail "no $language catalogue installed"
done
(cd "$work" && LANG=en_US.UTF-8 /usr/bin/tandrel menu --json photo.png) | grep -q '"title":"Image Tools"' ||
  fail "the installed command's English menu for a picture has no Image Tools"
(cd "$work" && LANG=zh_TW.UTF-8 /usr/bin/tandrel menu --json photo.png) | grep -q '"title":"圖片工具"' ||
  fail "the installed command's Traditional Chinese menu for a picture has no 圖片工具"
LANG=en_US.UTF-8 /usr/bin/tandrel run 'Image Tools/Convert to PNG' "$work/photo.jpg" 2>"$work/convert.txt" ||
  fail "the installed command could not run an item by its English title: $(cat "$work/convert.txt")"
loaded=$(sed -n 's/.*file=\([^ ]*libtandrel-images\.so\) .*generating link map.*/\1/p' "$work/loader.txt" | head -n 1)
same "the image module loaded" "$private/libtandrel-images.so" "$(realpath -m "${loaded:-none}")"
# HEIC and AVIF need libheif's encoders, which are packages of their own on Debian 13.
for format in HEIC AVIF; do
  ext=${format,,}
  /usr/bin/tandrel run "图片/转为 $format" "$work/photo.png" 2>"$work/convert.txt" ||
    fail "the installed command could not convert a picture to $format: $(cat "$work/convert.txt")"
  brand=$(head -c 12 "$work/photo.$ext" 2>/dev/null | tail -c 8)
  same "the $format file's type box" "ftyp$ext" "$brand"
done

# The settings window is in the application menu: a valid entry, its program installed, and its
# icon in the hicolor theme every icon theme falls back to.
entry=/usr/share/applications/io.github.tandrel.Settings.desktop
if [ -f "$entry" ]; then
  desktop-file-validate "$entry" >"$work/validate.txt" 2>&1 || fail "the settings entry is not valid: $(cat "$work/validate.txt")"
  [ -x "/usr/bin/$(sed -n 's/^Exec=//p' "$entry")" ] || fail "the settings entry's program is not installed"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -f "/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the settings entry's icon $icon is not installed"
else
  fail "no settings entry in the application menu ($entry)"
fi

# Every RUNPATH of an installed ELF file names a folder that exists.
for path in "${installed[@]}"; do
  [ -f "$path" ] && [ ! -L "$path" ] && head -c 4 "$path" | grep -q 'ELF' || continue
  for runpath in $(readelf -d "$path" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p' | tr ':' ' '); do
    folder=${runpath//\$ORIGIN/$(dirname "$path")}
    [ -d "$folder" ] || fail "$path has RUNPATH $runpath, and $folder does not exist"
  done
  if ldd "$path" 2>&1 | grep -q 'not found'; then fail "$path: $(ldd "$path" | grep 'not found')"; fi
done

# Each file-manager module lies where its file manager loads modules from (for GNOME Files 43,
# extensions-4), as the file manager's pkg-config file names it, and loads with every symbol
# bound and its entry point there.
cat >"$work/load.c" <<'LOADER'
#include <dlfcn.h>
#include <stdio.h>
int main(int argc, char** argv) {
  void* module = argc == 3 ? dlopen(argv[1], RTLD_NOW | RTLD_LOCAL) : NULL;
  if (module == NULL || dlsym(module, argv[2]) == NULL) { fprintf(stderr, "%s\n", dlerror()); return 1; }
  return 0;
}
LOADER
cc -o "$work/load" "$work/load.c" -ldl || fail "cannot build the module loader"
loads() {  # package, module file, entry point
  [[ " ${packages[*]} " == *" $1 "* ]] || return 0
  if [ ! -f "$2" ]; then fail "no $2"; return; fi
  "$work/load" "$2" "$3" 2>"$work/load.txt" || fail "$2 does not load: $(cat "$work/load.txt")"
}
while read -r package module pc variable entry; do
  folder=$(pkg-config --variable="$variable" "$pc" 2>/dev/null)
  [ -n "$folder" ] || continue
  loads "$package" "$folder/$module" "$entry"
done <<'MODULES'
nautilus-tandrel libtandrel-nautilus.so libnautilus-extension-4 extensiondir nautilus_module_initialize
nemo-tandrel libtandrel-nemo.so libnemo-extension extensiondir nemo_module_initialize
caja-tandrel libtandrel-caja.so libcaja-extension extensiondir caja_module_initialize
thunar-tandrel libtandrel-thunar.so thunarx-3 extensionsdir thunar_extension_initialize
MODULES
# Dolphin 24.02 and later (Debian 13) load KF6 plugins only, Dolphin 22.12 (Debian 12) KF5 ones.
kf=5
[ "$(. /etc/os-release && echo "${VERSION_ID:-}")" = 12 ] || kf=6
loads dolphin-tandrel "/usr/lib/$multiarch/qt$kf/plugins/kf$kf/kfileitemaction/tandrel.so" qt_plugin_instance
for deb in "${debs[@]}"; do
  [ "$(dpkg-deb -f "$deb" Package)" = dolphin-tandrel ] || continue
  other=$((11 - kf))
  ! dpkg-deb -f "$deb" Depends | grep -q "libkf${other}" ||
    fail "dolphin-tandrel depends on KF$other: $(dpkg-deb -f "$deb" Depends)"
done

# Caja lists a module in Preferences › Extensions, where it can be switched off, only with a
# description named after the module's file in Caja's data folder.
if [[ " ${packages[*]} " == *" caja-tandrel "* ]]; then
  listing=/usr/share/caja/extensions/libtandrel-caja.caja-extension
  grep -qx 'Name=Tandrel' "$listing" 2>/dev/null || fail "Caja's extension list would not show Tandrel: no $listing"
fi

# Completion from the installed files.
bash "$here/completion_test.sh" /usr/bin/tandrel /usr/share/bash-completion/completions/tandrel || fail "bash completion"
[ -f /usr/share/zsh/vendor-completions/_tandrel ] || fail "no zsh completion"

# Removal leaves nothing behind.
apt-get purge -y -qq -o DPkg::Lock::Timeout=600 "${packages[@]}" >/dev/null || fail "apt-get purge failed"
for path in "${installed[@]}"; do
  # Folders that other packages share (/usr/bin, the extension folder) stay.
  if [ -e "$path" ] && ! { [ -d "$path" ] && dpkg -S "$path" >/dev/null 2>&1; }; then
    fail "left after purge: $path"
  fi
done
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null)
  [ -z "$status" ] || [ "$status" = not-installed ] || fail "$package is still $status"
done

[ "$failures" -eq 0 ] || exit 1
echo "installed packages: worked, removed, nothing left"
