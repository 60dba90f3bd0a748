/*
 * Builds Caja's menu items from the entries shared by the hosts: a leaf gets its click handler
 * attached, and a parent is a leaf without one that carries a submenu filled with its finished
 * children.
 */
#include "hosts/caja/caja_items.h"

namespace CajaHost {

Item CajaItems::leaf(const Hosts::Entry& entry, std::unique_ptr<Hosts::Choice> choice) {
  Item item(caja_menu_item_new(entry.name.c_str(), Hosts::escapeMnemonics(entry.item.title, '_').c_str(), "",
                               entry.icon.empty() ? nullptr : entry.icon.c_str()));
  if (choice) Hosts::connectChoice(item.get(), std::move(choice));
  return item;
}

Item CajaItems::parent(const Hosts::Entry& entry, std::vector<Item> children) {
  static const bool keep = Hosts::menusKeepTheirItems(
      caja_menu_new, [] { return caja_menu_item_new("Tandrel-probe", "", "", nullptr); }, caja_menu_append_item);
  Item item = leaf(entry, nullptr);
  CajaMenu* submenu = caja_menu_new();
  Hosts::fillSubmenu(submenu, children, caja_menu_append_item, keep);
  caja_menu_item_set_submenu(item.get(), submenu);
  // The item holds its own reference to the submenu, so the one from caja_menu_new is dropped
  // here.
  g_object_unref(submenu);
  return item;
}

Item CajaItems::separator(const std::string&) { return nullptr; }

}  // namespace CajaHost
