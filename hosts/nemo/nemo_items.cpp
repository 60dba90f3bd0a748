/*
 * Makes Nemo menu items from menu entries, with submenus built by filling a menu first and then
 * attaching it to a plain leaf.
 */
#include "hosts/nemo/nemo_items.h"

namespace NemoHost {

Item NemoItems::leaf(const Hosts::Entry& entry, std::unique_ptr<Hosts::Choice> choice) {
  // A title "my_file" is passed as "my__file", which GTK shows with one underscore; an empty icon
  // name is passed as null.
  Item item(nemo_menu_item_new(entry.name.c_str(), Hosts::escapeMnemonics(entry.item.title, '_').c_str(), "",
                               entry.icon.empty() ? nullptr : entry.icon.c_str()));
  if (choice) Hosts::connectChoice(item.get(), std::move(choice));
  return item;
}

Item NemoItems::parent(const Hosts::Entry& entry, std::vector<Item> children) {
  static const bool keep = Hosts::menusKeepTheirItems(
      nemo_menu_new, [] { return nemo_menu_item_new("Tandrel-probe", "", "", nullptr); }, nemo_menu_append_item);
  Item item = leaf(entry, nullptr);
  NemoMenu* submenu = nemo_menu_new();
  // The children stay owned by the vector until this function returns.
  Hosts::fillSubmenu(submenu, children, nemo_menu_append_item, keep);
  nemo_menu_item_set_submenu(item.get(), submenu);
  g_object_unref(submenu);
  return item;
}

Item NemoItems::separator(const std::string& name) { return Item(nemo_menu_item_new_separator(name.c_str())); }

}  // namespace NemoHost
