#pragma once

#include <nautilus-extension.h>

#include <memory>
#include <string>

#include "extension/menu.h"
#include "hosts/nautilus/run_command.h"

namespace NautilusHost {

// Registers the menu item type with the module that Nautilus loaded us through; called before
// any menu is made.
void registerMenuItem(GTypeModule* module);

// The menu as Nautilus menu items: titles shown unchanged (underscores doubled, as GNOME Files
// reads a single one as a mnemonic), order unchanged, submenus as submenus. Nautilus menus have
// no separators, so separators are left out. Items are named
// "Tandrel-<items|folder>-<position>[-<position>…]", unique within and across the two menus.
// Choosing an item that has an action starts `tandrel run` with the item's action and tag.
// The caller owns the list and the items in it.
GList* nautilusItems(const Menu& menu, std::shared_ptr<const RunContext> context);

}  // namespace NautilusHost
