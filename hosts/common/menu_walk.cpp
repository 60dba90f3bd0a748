/*
 * Holds the parts of the menu walk that do not depend on a host's item type: naming entries,
 * folding a separator's items into a submenu, and escaping titles. The walk template calls them
 * for each entry it hands to an adapter.
 */
#include "hosts/common/menu_walk.h"

#include "extension/action_text.h"

namespace Hosts {

namespace Walk {

std::string actionWord(const MenuItem& item) {
  std::string word(ActionText::name(item.action));
  if (!word.empty() && word.back() == ':') word.pop_back();
  return word.empty() ? "noop" : word;
}

std::string entryName(const MenuItem& item, const std::string& menu, const std::string& parent, size_t position) {
  const std::string at = std::to_string(position);
  if (item.separator) return parent + "::separator::" + at;
  if (item.submenu) {
    // The first direct child that runs something names the submenu; nested submenus are passed
    // over. With no such child, the position has to tell it apart.
    for (const MenuItem& child : item.submenu->items)
      if (!child.separator && !child.submenu && actionWord(child) != "noop")
        return menu + "::submenu::" + actionWord(child);
    return parent + "::submenu::" + at;
  }
  const std::string word = actionWord(item);
  if (word == "noop") return parent + "::noop::" + at;
  return menu + "::" + word + "::" + std::to_string(item.tag);
}

// Needs separator + 1 < end, as the first item is read for its image; the walk checks this. With
// separator 2 and end 5, items 3 and 4 are copied.
MenuItem groupItem(const Menu& menu, size_t separator, size_t end) {
  MenuItem group;
  group.title = menu.items[separator].title;
  group.action = Action::noop;
  group.image = menu.items[separator + 1].image;
  auto items = std::make_shared<Menu>();
  items->items.assign(menu.items.begin() + long(separator) + 1, menu.items.begin() + long(end));
  group.submenu = std::move(items);
  return group;
}

std::string groupName(const MenuItem& group, const std::string& menu) {
  const MenuItem& first = group.submenu->items.front();
  return menu + "::group::" + actionWord(first) + "::" + std::to_string(first.tag);
}

}  // namespace Walk

std::string escapeMnemonics(const std::string& title, char marker) {
  std::string label;
  label.reserve(title.size() + 2);
  for (char c : title) {
    if (c == marker) label += marker;
    label += c;
  }
  return label;
}

}  // namespace Hosts
