#!/usr/bin/env bash
# Installs every Debian package Tandrel needs to build, test, benchmark and run.
# Idempotent: packages already present are left alone.
set -euo pipefail

packages=(
  # build (debian/control's Build-Depends name these too; a test keeps the two lists equal)
  build-essential cmake ninja-build pkg-config scdoc bash-completion
  libvips-dev libheif-dev libcurl4-openssl-dev nlohmann-json3-dev libicu-dev
  libglib2.0-dev libnautilus-extension-dev libnemo-extension-dev libcaja-extension-dev libthunarx-3-dev
  qtbase5-dev libkf5kio-dev libkf5coreaddons-dev extra-cmake-modules
  # Debian packages: scripts/package.sh
  debhelper dpkg-dev lintian
  # test and benchmark libraries (the image test fixtures link zlib)
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
  # run: clipboard, notifications, MIME database
  xclip xsel wl-clipboard libnotify-bin shared-mime-info desktop-file-utils
  # tests: X server, private session bus, icns checker, a FUSE mirror of a folder
  xvfb xauth dbus dbus-x11 icnsutils bindfs
  # tests: the installed packages' manual page
  man-db
  # tests: a private user database (the companion endpoint lives under the real home)
  libnss-wrapper
  # benchmarks: the peers we compare against
  libvips-tools imagemagick hyperfine
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
