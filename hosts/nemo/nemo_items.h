#pragma once

#include <libnemo-extension/nemo-menu.h>

#include "hosts/common/gobject_items.h"
#include "hosts/common/gtk_icon_theme.h"

namespace NemoHost {

using Item = Hosts::Owned<NemoMenuItem>;

// Nemo menu items, with icons and separators, which Nemo's context menus show. Labels become
// GTK menu items that read "_" as a mnemonic, so underscores are doubled.
class NemoItems final : public Hosts::MenuAdapter<Item> {
 public:
  NemoItems() : MenuAdapter({.icons = true, .separators = true}) {}
  Item leaf(const Hosts::Entry& entry, std::unique_ptr<Hosts::Choice> choice) override;
  Item parent(const Hosts::Entry& entry, std::vector<Item> children) override;
  Item separator(const std::string& name) override;
  Hosts::ThemeHasIcon themeHasIcon() const override { return Hosts::gtkThemeHasIcon(); }
};

}  // namespace NemoHost
