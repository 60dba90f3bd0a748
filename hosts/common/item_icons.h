#pragma once

#include <optional>
#include <string>

#include "extension/menu.h"

namespace Hosts {

// The icon a Linux menu shows for an item's image: the freedesktop icon name that matches the
// menu's symbol, an editor's own icon, or empty for none.
std::string iconName(const std::optional<MenuImage>& image);

}  // namespace Hosts
