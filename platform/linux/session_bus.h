#pragma once

namespace Platform::Linux {

// Whether the user's session bus is there: named by DBUS_SESSION_BUS_ADDRESS or found at
// $XDG_RUNTIME_DIR/bus. Asked before talking to the bus, because GLib would otherwise start a
// bus daemon of its own (X11 autolaunch) that outlives us and serves nobody.
bool hasSessionBus();

// Whether a graphical session is there to show notifications (DISPLAY or WAYLAND_DISPLAY).
bool hasGraphicalSession();

}  // namespace Platform::Linux
