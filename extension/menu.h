#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The context menu as plain data: what a file manager turns into its own menu.
struct Menu;

// The menu a host asks for. The values are the Finder's own numbers, for a host that passes
// those; the menu tells only `items` (the menu of selected items) apart from the others.
enum class MenuKind { items = 0, container = 1, sidebar = 2, toolbar = 3 };

struct MenuImage {
  enum class Kind { symbol, application };
  Kind kind;
  std::string name;  // a symbol name such as "doc", or an application path

  bool operator==(const MenuImage&) const = default;
};

// What choosing an item does. Its text form, the selector ("newFile:"), is what travels from a
// host to `tandrel run` as ACTION:TAG (extension/action_text.h).
enum class Action { none, noop, newFile, openTerminal, openWith, copyPath, imageAction, sendToOmbrix, cut, paste };

struct MenuItem {
  bool separator = false;
  std::string title;
  Action action = Action::none;  // none for separators
  long tag = 0;
  std::optional<MenuImage> image;
  std::shared_ptr<const Menu> submenu;

  // A separator's title names the group of items after it, for menus that show no separators
  // and show the group as a submenu instead; empty for a plain separator.
  static MenuItem separatorItem(std::string group = {}) {
    MenuItem item;
    item.separator = true;
    item.title = std::move(group);
    return item;
  }
};

struct Menu {
  std::vector<MenuItem> items;
};
