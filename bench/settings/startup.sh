#!/usr/bin/env bash
# How long tandrel-settings takes from its start to its window on screen, against GNOME Text Editor
# started the same way (its own window) and against `gnome-text-editor --version`, a GTK 4
# program's start that ends before any window:
#   bench/settings/startup.sh [build folder] [runs]
# All run under Xvfb on a private session bus, after warm-up runs; a window counts as open when X
# reports it viewable. Xvfb has no graphics card, so GTK draws through Mesa's software GL; the
# same runs are made once more with GL off (GDK_DEBUG=gl-disable GSK_RENDERER=cairo), which is
# nearer what a card gives. Prints each one's median and mean, and the ratios of the medians.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
runs=${2:-20}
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
dbus-run-session -- /usr/bin/python3 - "$program" "$peer" "$runs" 2> >(grep -v 'dbus-daemon\|fd limit\|SpiRegistry\|bus can.t be made' >&2) <<'PY'
import os, statistics, subprocess, sys, time

program, peer, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])

def shown_windows():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    return set(found.split())

def open_window(command, tries=3):
    before = shown_windows()
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    while not shown_windows() - before:
        if process.poll() is not None or time.perf_counter() - start > 60:
            # GNOME Text Editor now and then ends at its start under Xvfb: that start is not timed.
            process.kill()
            process.wait()
            if tries > 1:
                print(f"{command[0]} ended or showed no window; started again", file=sys.stderr)
                return open_window(command, tries - 1)
            sys.exit(f"{command[0]} ended or showed no window in 60 s, three times")
        time.sleep(0.005)
    took = time.perf_counter() - start
    process.terminate()
    process.wait()
    time.sleep(0.2)  # the window gone before the next start
    return took

def version():
    start = time.perf_counter()
    subprocess.run([peer, "--version"], stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start

cases = (("tandrel-settings, window shown", lambda: open_window([program])),
         ("gnome-text-editor, window shown", lambda: open_window([peer, "--standalone"])),
         ("gnome-text-editor --version", version))
for gl in ("software GL", "GL off"):
    if gl == "GL off":
        os.environ.update(GDK_DEBUG="gl-disable", GSK_RENDERER="cairo")
    for _, measure in cases:
        for _ in range(2):
            measure()
    medians = []
    for name, measure in cases:
        times = [measure() for _ in range(runs)]
        medians.append(statistics.median(times))
        print(f"{gl:11s} {name:32s} median {medians[-1]*1e3:6.1f} ms  mean {statistics.mean(times)*1e3:6.1f} ms  "
              f"min {min(times)*1e3:6.1f} ms  ({runs} runs)")
    print(f"{gl:11s} ratio of the medians: {medians[0]/medians[1]:.2f}× GNOME Text Editor's window, "
          f"{medians[0]/medians[2]:.2f}× its --version")
PY
