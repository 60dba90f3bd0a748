#pragma once

#include <gtk/gtk.h>

// Some of thunarx.h's headers declare their functions outside a C block.
extern "C" {
#include <thunarx/thunarx.h>
}

#include "hosts/common/gobject_items.h"
#include "hosts/common/gtk_icon_theme.h"

namespace ThunarHost {

using Item = Hosts::Owned<ThunarxMenuItem>;

// Thunar menu items, with icons, which Thunar's context menus show; its extension menus have no
// separators, so the image tools' groups are submenus. Labels become GTK menu items that read "_" as a mnemonic, so underscores are doubled.
class ThunarItems final : public Hosts::MenuAdapter<Item> {
 public:
  ThunarItems() : MenuAdapter({.icons = true, .separators = false, .groups = true}) {}
  Item leaf(const Hosts::Entry& entry, std::unique_ptr<Hosts::Choice> choice) override;
  Item parent(const Hosts::Entry& entry, std::vector<Item> children) override;
  Item separator(const std::string& name) override;
  Hosts::ThemeHasIcon themeHasIcon() const override { return Hosts::gtkThemeHasIcon(); }
};

}  // namespace ThunarHost
