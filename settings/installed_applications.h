#pragma once

#include <vector>

#include "settings/settings_model.h"

// The applications the window offers, as GLib reads the installed desktop entries (an entry
// whose TryExec or Exec program is missing is not installed), sorted by name.
namespace Settings {

// Entries whose Categories name TerminalEmulator.
std::vector<Application> installedTerminals();

// Entries that open plain text, with the ones hidden from menus left out.
std::vector<Application> textEditors();

}  // namespace Settings
