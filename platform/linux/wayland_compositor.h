#pragma once

#include <chrono>
#include <string>

namespace Platform::Linux {

// What a Wayland compositor offers a program without a window for
// putting text on the clipboard: a data-control protocol (ext-data-control-v1 or
// zwlr_data_control_manager_v1, as KWin and sway have) or nothing (GNOME's mutter).
struct CompositorClipboard {
  enum class Access { dataControl, none, unreachable };
  Access access;
  std::string why;  // for `unreachable`, the system's words
};

// Asks the registry of the compositor at `display`, a socket path or a name under
// XDG_RUNTIME_DIR as WAYLAND_DISPLAY gives it. A socket that is gone or a compositor that does
// not answer within `limit` counts as unreachable, so a stale or stopped session never holds the copy.
CompositorClipboard askCompositor(const std::string& display, std::chrono::milliseconds limit);

}  // namespace Platform::Linux
