#pragma once

#include <string_view>

namespace DolphinHost {

// The freedesktop icon theme name that shows what a menu symbol shows, such as "edit-cut" for
// "scissors"; nullptr for a symbol without one.
const char* themeIconName(std::string_view symbol);

}  // namespace DolphinHost
