#pragma once

// For the GTK 3 file managers only: the one header of the shared layer that needs GTK.
#include <gtk/gtk.h>

#include <string>

#include "hosts/common/item_icons.h"

namespace Hosts {

// The icon theme the file manager draws its menus with, themes it inherits from included. Before
// GTK has a screen (a module loaded without a display) it cannot tell, and every name counts.
inline ThemeHasIcon gtkThemeHasIcon() {
  GdkScreen* screen = gdk_screen_get_default();
  if (screen == nullptr) return {};
  GtkIconTheme* theme = gtk_icon_theme_get_for_screen(screen);
  return [theme](const std::string& name) { return gtk_icon_theme_has_icon(theme, name.c_str()) != FALSE; };
}

}  // namespace Hosts
