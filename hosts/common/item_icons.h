#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "extension/menu.h"

namespace Hosts {

// The freedesktop icon names that can show one menu symbol, best first.
struct IconChain {
  std::string_view symbol;
  std::span<const std::string_view> names;
};

// Every symbol the menu uses with its icon names, and the names an editor without an icon of
// its own shows. GNOME's Adwaita 48 and later keep only symbolic action icons (the coloured ones
// moved to a legacy theme few install) and Breeze 5 has no symbolic terminal, so each chain holds
// a name both themes draw, and a name every older theme has after it.
std::span<const IconChain> iconChains();
std::span<const std::string_view> editorIcons();

// Whether the desktop's icon theme draws a name. Left empty, every name counts as drawn.
using ThemeHasIcon = std::function<bool(const std::string&)>;

// The icon a Linux menu shows for an item's image: the first name of the symbol's chain that the
// theme draws (the first name when it draws none), an editor's own icon, or empty for none.
std::string iconName(const std::optional<MenuImage>& image, const ThemeHasIcon& themeHas = {});

}  // namespace Hosts
