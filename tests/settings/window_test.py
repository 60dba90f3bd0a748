"""Drives tandrel-settings through its accessibility tree, as a screen reader user would, and
reads back what it wrote: config.json and the template folder."""

import json
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

PROGRAM = sys.argv[1]
CONFIG = os.path.join(os.environ["TDL_HOME"], "config.json")
TEMPLATES = os.path.join(os.environ["TDL_HOME"], "Templates")
EDITOR = os.path.join(os.environ["XDG_DATA_HOME"], "applications", "stand-in-editor.desktop")
TERMINAL = os.path.join(os.environ["XDG_DATA_HOME"], "applications", "stand-in-terminal.desktop")


def wait_for(what, test, timeout=10, fail=True):
    end = time.time() + timeout
    while time.time() < end:
        try:
            found = test()
        except (OSError, ValueError, GLib.GError):  # GError: a node went away while it was read
            found = None
        if found:
            return found
        time.sleep(0.1)
    if not fail:
        return None
    subprocess.run(["import", "-window", "root", "/tmp/settings-window-fail.png"])
    sys.exit("FAIL: " + what)


def children(node):
    for index in range(node.childCount):
        try:
            child = node.getChildAtIndex(index)
        except Exception:  # a node that went away meanwhile
            continue
        if child:
            yield child


# Newer AT-SPI names a GTK button "button" where older ones said "push button", and a switch
# "switch" where GTK said "check box".
ROLES = {"push button": ("push button", "button"), "check box": ("check box", "switch")}


def find(node, role, name_start):
    if node.getRoleName() in ROLES.get(role, (role,)) and node.name.startswith(name_start):
        return node
    for child in children(node):
        found = find(child, role, name_start)
        if found:
            return found
    return None


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app and app.name == "tandrel-settings":
            return app
    return None


def press(node):
    node.queryAction().doAction(0)


def press_until(what, node, test):
    """Presses until `test` holds: a widget on a page just switched to takes no press until the
    page is drawn, which a loaded machine may delay by seconds."""
    end = time.time() + 30
    while time.time() < end:
        press(node())
        if wait_for(what, test, 3, fail=False):
            return
    wait_for(what, test, 0)


def settings():
    with open(CONFIG, encoding="utf-8") as file:
        return json.load(file)


def checked(node):
    return node.getState().contains(pyatspi.STATE_CHECKED)


def started_window():
    """Starts the program until its window is in the accessibility tree. A start that ends at once
    (seen as "cannot open display" while other suites start and stop X servers) is told and made
    again, twice at most."""
    global window
    for _ in range(3):
        found = wait_for("the window appears in the accessibility tree",
                         lambda: application() or window.poll() is not None, 60)
        if found is not True:
            return found
        print("the window ended before it appeared (%d): starting it again" % window.returncode)
        window = subprocess.Popen([PROGRAM])
    sys.exit("FAIL: the window ended before it appeared, three times")


window = subprocess.Popen([PROGRAM])
try:
    app = started_window()
    toggle = wait_for("the Ombrix switch", lambda: find(app, "check box", "发送到 Ombrix"))
    if not checked(toggle):
        sys.exit("FAIL: the Ombrix section shows as off without a settings file")

    # A section switched off is saved at once.
    press(toggle)
    wait_for("showOmbrix false in config.json", lambda: settings()["showOmbrix"] is False)

    # A change made elsewhere appears in the open window.
    changed = settings()
    changed["showTerminal"] = False
    with open(CONFIG + ".new", "w", encoding="utf-8") as file:
        json.dump(changed, file)
    os.rename(CONFIG + ".new", CONFIG)
    terminal = find(app, "check box", "在这里打开终端")
    wait_for("the terminal switch off after config.json changed", lambda: not checked(terminal))

    # An editor added from the installed applications that open text.
    # Newer libadwaita names the row's button after the row: look for it in the list it adds from.
    offered = lambda: find(app, "push button", "添加“Stand-in Editor”") or find(
        find(app, "list", "添加编辑器") or app, "push button", "Stand-in Editor")
    press_until("the stand-in editor offered", lambda: find(app, "page tab", "应用程序"), offered)
    add = offered()
    press_until("the stand-in editor last in editors", lambda: add, lambda: settings()["editors"][-1] == EDITOR)
    wait_for("the editor listed", lambda: find(app, "push button", "移除“Stand-in Editor”"))

    # A terminal chosen from the drop-down, as a user does: a click opens it, the keyboard picks
    # the first entry (ours, the only installed terminal). The choice is saved once, and the
    # window goes on answering.
    combo = find(app, "combo box", "终端")
    box = combo.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    pyatspi.Registry.generateMouseEvent(box.x + box.width // 2, box.y + box.height // 2, pyatspi.MOUSE_B1C)
    time.sleep(1)
    for key in (0xff50, 0xff0d):  # Home, Return
        pyatspi.Registry.generateKeyboardEvent(key, None, pyatspi.KEY_SYM)
        time.sleep(0.3)
    wait_for("the stand-in terminal in config.json", lambda: settings()["terminal"] == TERMINAL)
    saved = os.stat(CONFIG).st_ino
    time.sleep(2)
    if os.stat(CONFIG).st_ino != saved:
        sys.exit("FAIL: config.json is written again and again after a terminal was chosen")

    # A template added from a file, through the file chooser, which opens in the home folder.
    press(find(app, "page tab", "模板"))
    add_template = wait_for("the add-template button", lambda: find(app, "push button", "添加模板…"))
    chooser = lambda: next((w for w in children(app) if w.name == "选择要做成模板的文件"), None)
    press_until("the file chooser", lambda: add_template, chooser)
    dialog = chooser()
    added = os.path.join(TEMPLATES, "Letter.txt")

    def chosen():
        # The chooser takes the file selected in its listing, which fills in a moment after it
        # opens; until then its button does nothing.
        press(find(dialog, "push button", "选择"))
        time.sleep(0.3)
        return open(added, encoding="utf-8").read() == "a letter\n"

    wait_for("Letter.txt in the template folder", chosen, 30)
    wait_for("the template listed", lambda: find(app, "push button", "把“Letter.txt”移到回收站"))

    # One window: a second start hands over to the first and ends.
    second = subprocess.run([PROGRAM], timeout=20)
    if second.returncode != 0:
        sys.exit("FAIL: a second start ended with %d" % second.returncode)
    if sum(1 for a in pyatspi.Registry.getDesktop(0) if a and a.name == "tandrel-settings") != 1:
        sys.exit("FAIL: a second start opened another window")
    if window.poll() is not None:
        sys.exit("FAIL: the window ended")

    final = settings()
    if final["showOmbrix"] or final["showTerminal"] or not final["showNewFile"]:
        sys.exit("FAIL: config.json holds %r" % final)
    print("settings window: section, editor and template changed through the accessibility tree")
finally:
    window.terminate()
    window.wait(timeout=10)
