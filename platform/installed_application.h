#pragma once

#include <string>

namespace Platform {

// Whether an application the settings name is there to start. On Linux a desktop entry counts
// when GLib, which starts it, takes it for an application (GioDesktop::entryInstalled: its TryExec
// and Exec programs found, among others); any other path when something exists there. Reading an
// entry loads the GIO module.
bool applicationInstalled(const std::string& path);

}  // namespace Platform
