/*
 * Makes Nautilus menu items from menu entries; a parent is a leaf without a choice that is then
 * given a submenu of its children.
 */
#include "hosts/nautilus/nautilus_items.h"

namespace NautilusHost {

Item NautilusItems::leaf(const Hosts::Entry& entry, std::unique_ptr<Hosts::Choice> choice) {
  Item item(nautilus_menu_item_new(entry.name.c_str(), Hosts::escapeMnemonics(entry.item.title, '_').c_str(),
                                   nullptr, nullptr));
  if (choice) Hosts::connectChoice(item.get(), std::move(choice));
  return item;
}

Item NautilusItems::parent(const Hosts::Entry& entry, std::vector<Item> children) {
  // The probe runs once, for the first submenu, and its answer serves the rest of the process.
  static const bool keep = Hosts::menusKeepTheirItems(
      nautilus_menu_new, [] { return nautilus_menu_item_new("Tandrel-probe", "", nullptr, nullptr); },
      nautilus_menu_append_item);
  Item item = leaf(entry, nullptr);
  NautilusMenu* submenu = nautilus_menu_new();
  Hosts::fillSubmenu(submenu, children, nautilus_menu_append_item, keep);
  nautilus_menu_item_set_submenu(item.get(), submenu);
  // The item holds its own reference, so the one from nautilus_menu_new is dropped.
  g_object_unref(submenu);
  return item;
}

Item NautilusItems::separator(const std::string&) { return nullptr; }

}  // namespace NautilusHost
