#pragma once

#include <libcaja-extension/caja-menu.h>

#include "hosts/common/gobject_items.h"
#include "hosts/common/gtk_icon_theme.h"

namespace CajaHost {

using Item = Hosts::Owned<CajaMenuItem>;

// Caja menu items, with icons, which Caja's context menus show; Caja's extension menus have no
// separators, so the image tools' groups are submenus. Labels become GTK menu items that read "_" as a mnemonic, so underscores are doubled.
class CajaItems final : public Hosts::MenuAdapter<Item> {
 public:
  CajaItems() : MenuAdapter({.icons = true, .separators = false, .groups = true}) {}
  Item leaf(const Hosts::Entry& entry, std::unique_ptr<Hosts::Choice> choice) override;
  Item parent(const Hosts::Entry& entry, std::vector<Item> children) override;
  Item separator(const std::string& name) override;
  Hosts::ThemeHasIcon themeHasIcon() const override { return Hosts::gtkThemeHasIcon(); }
};

}  // namespace CajaHost
