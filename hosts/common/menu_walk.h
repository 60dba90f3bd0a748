#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "extension/menu.h"
#include "hosts/common/item_icons.h"
#include "extension/action_text.h"
#include "hosts/common/run_command.h"

namespace Hosts {

// One entry of the menu as the walk hands it to a host.
struct Entry {
  const MenuItem& item;  // its title as the menu has it: the adapter escapes it for its toolkit
  std::string name;      // what the item is (entryName), unique in its menu
  std::string icon;      // a freedesktop icon name or an icon file; empty when the host shows none
};

// How one file manager makes its menu items. Item is the host's owning handle of one item.
template <typename Item>
class MenuAdapter {
 public:
  struct Shows {
    bool icons;
    bool separators;
    // Where no separator shows, a separator's titled group becomes a submenu of that title, so a
    // long menu still reads in groups. A host whose users know its menus flat keeps them so.
    bool groups = false;
  };
  explicit MenuAdapter(Shows shows) : shows(shows) {}
  virtual ~MenuAdapter() = default;

  // An item without a submenu; `choice` is empty for an item that runs nothing.
  virtual Item leaf(const Entry& entry, std::unique_ptr<Choice> choice) = 0;
  // A submenu parent with the items made for its submenu, which it takes over.
  virtual Item parent(const Entry& entry, std::vector<Item> children) = 0;
  // A separator; called only when the host shows them.
  virtual Item separator(const std::string& name) = 0;
  // Whether the desktop's icon theme draws an icon name: an item shows the first name of its
  // icon's chain that it does. A host that cannot tell leaves it empty and gets the first name.
  virtual ThemeHasIcon themeHasIcon() const { return {}; }

  const Shows shows;
};

namespace Walk {

// What an item is, for its name: the selector without its colon, or "noop" for an item that
// runs nothing.
std::string actionWord(const MenuItem& item);

// A name made from the menu it is in and what an item is, never from its place:
// "Tandrel::items::imageAction::14011" for an item that runs something,
// "Tandrel::folder::submenu::openWith" for a submenu (named after what its items run),
// "<parent>::separator::<position>" and "<parent>::noop::<position>". `menu` is "Tandrel::items"
// or "Tandrel::folder". Nemo and Caja keep the first kind of item they saw under a name; a name
// that meant a submenu in one menu and a plain item in the next would flatten or drop items.
// Nemo also shows both menus in one window, the items menu's in its Edit menu and the folder
// menu's in its File menu; a submenu named alike in both shows "-/-" there as a shortcut. So the
// items menu and the folder menu never share a name.
std::string entryName(const MenuItem& item, const std::string& menu, const std::string& parent, size_t position);

// The group a titled separator starts, the items after it up to `end`, as one submenu item with
// the separator's title and the first item's image.
MenuItem groupItem(const Menu& menu, size_t separator, size_t end);

// A group's name, from its first item: "Tandrel::items::group::imageAction::14011".
std::string groupName(const MenuItem& group, const std::string& menu);

template <typename Item>
std::vector<Item> items(const Menu& menu, const std::string& top, const std::string& parent,
                        const std::shared_ptr<const Request>& request, MenuAdapter<Item>& adapter,
                        const ThemeHasIcon& themeHas) {
  std::vector<Item> made;
  made.reserve(menu.items.size());
  for (size_t i = 0; i < menu.items.size(); ++i) {
    const MenuItem& item = menu.items[i];
    std::string name = entryName(item, top, parent, i);
    if (item.separator) {
      if (adapter.shows.separators) {
        made.push_back(adapter.separator(name));
      } else if (adapter.shows.groups && !item.title.empty()) {
        size_t end = i + 1;
        while (end < menu.items.size() && !menu.items[end].separator) ++end;
        if (end > i + 1) {
          const MenuItem group = groupItem(menu, i, end);
          Entry entry{group, groupName(group, top), adapter.shows.icons ? iconName(group.image, themeHas) : std::string()};
          made.push_back(adapter.parent(entry, items(*group.submenu, top, entry.name, request, adapter, themeHas)));
        }
        i = end - 1;
      }
      continue;
    }
    Entry entry{item, std::move(name), adapter.shows.icons ? iconName(item.image, themeHas) : std::string()};
    if (item.submenu) {
      made.push_back(adapter.parent(entry, items(*item.submenu, top, entry.name, request, adapter, themeHas)));
    } else {
      std::unique_ptr<Choice> choice;
      if (item.action != Action::none && item.action != Action::noop)
        choice = std::make_unique<Choice>(Choice{ActionText::format(item.action, item.tag), request, item.title});
      made.push_back(adapter.leaf(entry, std::move(choice)));
    }
  }
  return made;
}

}  // namespace Walk

// The menu as the host's items, in the menu's order, submenus as submenus, separators only where
// the host shows them. Each item with an action carries the choice that runs it.
template <typename Item>
std::vector<Item> walk(const Menu& menu, std::shared_ptr<const Request> request, MenuAdapter<Item>& adapter) {
  const char* top = request->menu == MenuFor::selection ? "Tandrel::items" : "Tandrel::folder";
  return Walk::items(menu, top, top, request, adapter, adapter.shows.icons ? adapter.themeHasIcon() : ThemeHasIcon());
}

// The title with every `marker` doubled, for toolkits that read one marker as the sign of a
// keyboard mnemonic and hide it ("_" in GTK, "&" in Qt): "my_note.txt" keeps its name.
std::string escapeMnemonics(const std::string& title, char marker);

}  // namespace Hosts
