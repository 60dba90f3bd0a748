#pragma once

#include <nautilus-extension.h>

#include "hosts/common/gobject_items.h"

namespace NautilusHost {

using Item = Hosts::Owned<NautilusMenuItem>;

// Nautilus menu items. GNOME Files shows no icons and no separators in extension menus, so
// neither is made; it reads "_" as a mnemonic, so underscores are doubled.
class NautilusItems final : public Hosts::MenuAdapter<Item> {
 public:
  NautilusItems() : MenuAdapter({.icons = false, .separators = false}) {}
  Item leaf(const Hosts::Entry& entry, std::unique_ptr<Hosts::Choice> choice) override;
  Item parent(const Hosts::Entry& entry, std::vector<Item> children) override;
  Item separator(const std::string& name) override;
};

}  // namespace NautilusHost
