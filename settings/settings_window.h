#pragma once

#include <adwaita.h>

// The one settings window: the menu's sections, the terminal and editors, the templates, Ombrix
// and the log. It follows the settings file and the template folder while it is open.
namespace Settings {

GtkWindow* newSettingsWindow(GtkApplication* application);

}  // namespace Settings
