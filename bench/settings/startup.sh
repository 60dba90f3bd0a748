#!/usr/bin/env bash
# How long tandrel-settings takes from its start to its window on screen, against the start-up of
# another GTK 4 application that ends at once (gnome-text-editor --version), side by side:
#   bench/settings/startup.sh [build folder] [runs]
# Both run under Xvfb on a private session bus, after warm-up runs; the window counts as open when
# X reports it viewable. Prints each one's median and mean, and the ratio of the medians.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
runs=${2:-30}
program=$build/bin/tandrel-settings
peer=$(command -v gnome-text-editor) || { echo "gnome-text-editor is not installed (scripts/install-deps.sh installs it)" >&2; exit 1; }
work=$(mktemp -d)
xvfb=
trap '[ -n "$xvfb" ] && kill "$xvfb"; rm -rf "$work"' EXIT
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display") GDK_BACKEND=x11 HOME=$work/home TDL_HOME=$work/tandrel
mkdir -p "$HOME"
dbus-run-session -- /usr/bin/python3 - "$program" "$peer" "$runs" 2> >(grep -v 'dbus-daemon\|fd limit' >&2) <<'PY'
import statistics, subprocess, sys, time

program, peer, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])

def window_shown():
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Tandrel"],
                          stdout=subprocess.DEVNULL).returncode == 0

def open_window():
    start = time.perf_counter()
    process = subprocess.Popen([program])
    while not window_shown():
        time.sleep(0.002)
    took = time.perf_counter() - start
    process.terminate()
    process.wait()
    return took

def peer_version():
    start = time.perf_counter()
    subprocess.run([peer, "--version"], stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start

for _ in range(3):
    open_window(), peer_version()
ours = [open_window() for _ in range(runs)]
theirs = [peer_version() for _ in range(runs)]
for name, times in (("tandrel-settings, window shown", ours), ("gnome-text-editor --version", theirs)):
    print(f"{name:34s} median {statistics.median(times)*1e3:6.1f} ms  mean {statistics.mean(times)*1e3:6.1f} ms  "
          f"min {min(times)*1e3:6.1f} ms  ({runs} runs)")
print(f"ratio of the medians: {statistics.median(ours)/statistics.median(theirs):.2f}")
PY
