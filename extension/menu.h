#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The context menu as plain data: what a file manager turns into its own menu.
struct Menu;

struct MenuImage {
  enum class Kind { symbol, application };
  Kind kind;
  std::string name;  // a symbol name such as "doc", or an application path

  bool operator==(const MenuImage&) const = default;
};

struct MenuItem {
  bool separator = false;
  std::string title;
  std::string action;         // selector such as "newFile:"
  std::string keyEquivalent;  // always empty
  long tag = 0;
  std::optional<MenuImage> image;
  std::shared_ptr<const Menu> submenu;

  static MenuItem separatorItem() {
    MenuItem item;
    item.separator = true;
    return item;
  }
};

struct Menu {
  std::string title;  // always empty
  std::vector<MenuItem> items;
};
