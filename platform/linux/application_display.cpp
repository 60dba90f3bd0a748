#include "platform/linux/application_display.h"

#include <glib.h>

#include <filesystem>
#include <string_view>

#include "platform/linux/desktop_entry.h"
#include "platform/linux/gio_desktop.h"
#include "platform/own_module.h"

namespace Platform::Linux {
namespace {

// Name[<language>] for the first of the user's languages that has one, else Name. Looked up key
// by key: g_key_file_get_locale_string builds an error text for every language it misses.
char* localisedName(GKeyFile* file) {
  for (const char* const* language = g_get_language_names(); *language != nullptr; ++language) {
    if (std::string_view(*language) == "C") continue;
    const std::string key = std::string(G_KEY_FILE_DESKTOP_KEY_NAME) + "[" + *language + "]";
    if (g_key_file_has_key(file, G_KEY_FILE_DESKTOP_GROUP, key.c_str(), nullptr))
      return g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, key.c_str(), nullptr);
  }
  return g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_NAME, nullptr);
}

}  // namespace

std::string applicationName(const std::string& application) {
  std::string name = std::filesystem::path(application).filename().string();
  if (application.ends_with(".desktop")) {
    // Read only the Name key: the menu asks for every shown editor on every right-click, and a
    // full application lookup costs several times more than the file read.
    g_autoptr(GKeyFile) file = loadDesktopEntry(application);
    g_autofree char* shown = file ? localisedName(file) : nullptr;
    if (shown != nullptr) return shown;
    name.resize(name.size() - std::string_view(".desktop").size());
  } else if (name.size() > 4 && name.ends_with(".app")) {
    name.resize(name.size() - 4);
  }
  return name;
}

std::string applicationIcon(const std::string& application) {
  if (!application.ends_with(".desktop")) return {};
  try {
    return Platform::ownModule<GioDesktop>().desktopFileIcon(application);
  } catch (const std::exception&) {
    return {};  // a menu item without its icon
  }
}

}  // namespace Platform::Linux
