/*
 * Makes Thunar menu items from menu entries: leaf builds the item and ties the choice to it, and
 * parent hangs a submenu on a leaf that has no choice.
 */
#include "hosts/thunar/thunar_items.h"

namespace ThunarHost {

Item ThunarItems::leaf(const Hosts::Entry& entry, std::unique_ptr<Hosts::Choice> choice) {
  Item item(thunarx_menu_item_new(entry.name.c_str(), Hosts::escapeMnemonics(entry.item.title, '_').c_str(), nullptr,
                                  entry.icon.empty() ? nullptr : entry.icon.c_str()));
  if (choice) Hosts::connectChoice(item.get(), std::move(choice));
  return item;
}

Item ThunarItems::parent(const Hosts::Entry& entry, std::vector<Item> children) {
  static const bool keep = Hosts::menusKeepTheirItems(
      thunarx_menu_new, [] { return thunarx_menu_item_new("Tandrel-probe", "", "", nullptr); },
      thunarx_menu_append_item);
  Item item = leaf(entry, nullptr);
  ThunarxMenu* submenu = thunarx_menu_new();
  Hosts::fillSubmenu(submenu, children, thunarx_menu_append_item, keep);
  thunarx_menu_item_set_menu(item.get(), submenu);
  // Drops the creation reference; the submenu lives on through the item's own.
  g_object_unref(submenu);
  return item;
}

// An empty Item stands for no separator, matching the adapter's separators = false.
Item ThunarItems::separator(const std::string&) { return nullptr; }

}  // namespace ThunarHost
