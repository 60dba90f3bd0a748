#!/usr/bin/env bash
# The real settings window under Xvfb, on a private session bus with the accessibility bus it
# starts, driven through its accessibility tree by window_test.py.
#   window_test.sh TANDREL_SETTINGS_PROGRAM
# Exits 77 (skipped) when Xvfb, dbus-run-session or python3-pyatspi is missing.
set -uo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb dbus-run-session update-desktop-database; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi is not installed"; exit 77; }

work=$(mktemp -d)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A booted system has this folder, open to all; a fresh /tmp (a build root's) may not, and then
# Xvfb's clients cannot reach it.
[ -d /tmp/.X11-unix ] || { mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix; } 2>/dev/null
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }

# A home of its own: the settings, the templates, a stand-in editor and terminal live there; the
# system's data folders stay for GTK's schemas, icons and MIME types.
mkdir -p "$work/home/.local/share/applications" "$work/home/.config"
printf '[Desktop Entry]\nType=Application\nName=Stand-in Editor\nMimeType=text/plain;\nExec=/bin/cat %%f\n' \
  >"$work/home/.local/share/applications/stand-in-editor.desktop"
printf '[Desktop Entry]\nType=Application\nName=Stand-in Terminal\nCategories=System;TerminalEmulator;\nExec=/bin/true\n' \
  >"$work/home/.local/share/applications/stand-in-terminal.desktop"
update-desktop-database "$work/home/.local/share/applications"
printf 'a letter\n' >"$work/home/Letter.txt"

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_CACHE_HOME=$work/cache TDL_HOME=$work/tandrel
export DISPLAY=:$(cat "$work/display") GDK_BACKEND=x11 GSK_RENDERER=cairo GTK_USE_PORTAL=0
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS NO_AT_BRIDGE
# The bus prints its activations; only the test's own lines matter.
dbus-run-session -- /usr/bin/python3 "$here/window_test.py" "$program" 2> >(grep -v 'dbus-daemon\|SpiRegistry\|fd limit' >&2)
