#pragma once

// For the GTK 3 file managers only.
#include <dlfcn.h>

#include <string>

#include "hosts/common/item_icons.h"

namespace Hosts {

// The icon theme the file manager draws its menus with, themes it inherits from included. GTK is
// the file manager's: the module asks it by name rather than link a toolkit of its own. Without
// GTK loaded, or before it has a screen (a module loaded without a display), it cannot tell, and
// every name counts.
inline ThemeHasIcon gtkThemeHasIcon() {
  using DefaultScreen = void* (*)();
  using ThemeForScreen = void* (*)(void*);
  using HasIcon = int (*)(void*, const char*);
  static const auto defaultScreen = reinterpret_cast<DefaultScreen>(dlsym(RTLD_DEFAULT, "gdk_screen_get_default"));
  static const auto themeFor = reinterpret_cast<ThemeForScreen>(dlsym(RTLD_DEFAULT, "gtk_icon_theme_get_for_screen"));
  static const auto hasIcon = reinterpret_cast<HasIcon>(dlsym(RTLD_DEFAULT, "gtk_icon_theme_has_icon"));
  if (defaultScreen == nullptr || themeFor == nullptr || hasIcon == nullptr) return {};
  void* screen = defaultScreen();
  void* theme = screen == nullptr ? nullptr : themeFor(screen);
  if (theme == nullptr) return {};
  return [theme](const std::string& name) { return hasIcon(theme, name.c_str()) != 0; };
}

}  // namespace Hosts
