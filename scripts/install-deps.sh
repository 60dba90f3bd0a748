#!/usr/bin/env bash
# Installs every Debian package Tandrel needs to build, test, benchmark and run, for the running
# release: Debian 12 (bookworm), Debian 13 (trixie) or Debian unstable (sid). Idempotent: packages
# already present are left alone.
#   install-deps.sh                          install what this machine lacks
#   install-deps.sh --list [build] [RELEASE]  print the packages (or only the build group), one a line
#   install-deps.sh --locales                 print the locales it generates, one a line
#   install-deps.sh --release                 print the running release's name
set -euo pipefail

list=no group=all release=
while [ $# -gt 0 ]; do
  case $1 in
    --list) list=yes ;;
    --locales) list=locales ;;
    --release) list=release ;;
    build) group=build ;;
    bookworm|trixie|sid) release=$1 ;;
    *) echo "usage: install-deps.sh [--list [build] [bookworm|trixie|sid] | --locales | --release]" >&2; exit 2 ;;
  esac
  shift
done
if [ -z "$release" ]; then
  # shellcheck disable=SC1091
  id=$(. /etc/os-release && echo "${ID:-}:${VERSION_ID:-}")
  case $id in
    debian:12) release=bookworm ;;
    debian:13) release=trixie ;;
    # Unstable has no version number; its os-release names the next release (forky).
    debian:) release=sid ;;
    *) echo "install-deps.sh: Tandrel builds on Debian 12 (bookworm), 13 (trixie) or unstable (sid); this is ${id:-an unknown system}" >&2
       exit 1 ;;
  esac
fi
if [ "$list" = release ]; then
  echo "$release"
  exit 0
fi

# build (debian/control's Build-Depends name these too; a test keeps the two lists equal)
build=(
  build-essential cmake ninja-build pkg-config scdoc bash-completion gettext
  libvips-dev libheif-dev libcurl4-openssl-dev nlohmann-json3-dev libicu-dev
  libglib2.0-dev libxcb1-dev libwayland-dev libnautilus-extension-dev libnemo-extension-dev libcaja-extension-dev libthunarx-3-dev
  extra-cmake-modules libgtk-4-dev libadwaita-1-dev
)
packages=(
  # Debian packages: scripts/package.sh
  debhelper dpkg-dev lintian
  # test and benchmark libraries (the image test fixtures link zlib)
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
  # run: clipboard on Wayland, notifications, MIME database; tests: xclip reads the X11 clipboard
  xclip wl-clipboard libnotify-bin shared-mime-info desktop-file-utils
  # tests: X server, private session bus, icns checker, a FUSE mirror of a folder
  xvfb xauth dbus dbus-x11 icnsutils bindfs
  # tests: the clipboard in real Wayland sessions (sway, KWin, mutter with Xwayland)
  sway kwin-wayland mutter xwayland
  # tests: the settings window driven through the accessibility bus
  at-spi2-core python3-pyatspi
  # tests: the installed packages' manual page
  man-db
  # tests: every icon name the menu uses is in the release's GNOME and KDE themes
  adwaita-icon-theme breeze-icon-theme
  # tests: the English and Traditional Chinese menus are checked in their own locales (below)
  locales
  # tests: a private user database (the companion endpoint lives under the real home)
  libnss-wrapper
  # tests: the core built with clang against libc++ (scripts/test.sh --libcxx)
  clang libc++-dev libc++abi-dev
  # tests: a clean root of the other release (scripts/release-root.sh)
  mmdebstrap
  # benchmarks: the peers we compare against
  libvips-tools imagemagick hyperfine gnome-text-editor xdotool
)
case $release in
  bookworm)
    # Dolphin 22.12 loads KF5 plugins.
    build+=(qtbase5-dev libkf5kio-dev libkf5coreaddons-dev)
    # tests: the Qt application that pastes runs as a Wayland client too.
    packages+=(qtwayland5) ;;
  trixie)
    # Dolphin 25 loads only KF6 plugins. libheif's HEVC and AV1 encoders are packages of their
    # own there, only recommended by libheif1: HEIC and AVIF output need them.
    build+=(qt6-base-dev libkf6kio-dev libkf6coreaddons-dev)
    packages+=(libheif-plugin-x265 libheif-plugin-aomenc libheif-plugin-svtenc qt6-wayland) ;;
  sid)
    # As trixie. Unstable's default compiler is gcc 16; the suite is also built with gcc 15.
    build+=(qt6-base-dev libkf6kio-dev libkf6coreaddons-dev)
    packages+=(libheif-plugin-x265 libheif-plugin-aomenc libheif-plugin-svtenc g++-15 qt6-wayland) ;;
esac

# The locales the translation tests run in (UTF-8), generated when absent.
locales=(en_US zh_TW)
if [ "$list" = locales ]; then
  printf '%s\n' "${locales[@]}"
  exit 0
fi
if [ "$list" = yes ]; then
  if [ "$group" = build ]; then printf '%s\n' "${build[@]}"; else printf '%s\n' "${build[@]}" "${packages[@]}"; fi
  exit 0
fi

missing=()
for p in "${build[@]}" "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
absent=()
for l in "${locales[@]}"; do
  locale -a 2>/dev/null | grep -qx "$l.utf8" || absent+=("$l")
done
[ ${#missing[@]} -eq 0 ] && [ ${#absent[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
for l in "${absent[@]}"; do
  "${sudo[@]}" localedef -i "$l" -c -f UTF-8 -A /usr/share/locale/locale.alias "$l.UTF-8"
done
