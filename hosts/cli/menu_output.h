#pragma once

#include <optional>
#include <string>

#include "extension/menu.h"

// The menu as the command prints it: an indented tree for people, JSON for scripts.
std::string menuText(const std::optional<Menu>& menu);
std::string menuJSON(const std::optional<Menu>& menu);
// The title path of every item that `run` can reach by titles, one a line; a submenu's path ends
// in "/" and comes before its items. Titles holding "/" or a line break cannot be named so and
// are left out. Shell completion reads this.
std::string menuTitles(const std::optional<Menu>& menu);

// The item that a path of titles such as "图片/缩小到 50%" names, or null.
const MenuItem* findByTitles(const Menu& menu, const std::string& titlePath);

// The item, at any depth, with this action and tag, or null.
const MenuItem* findByTag(const Menu& menu, Action action, long tag);
