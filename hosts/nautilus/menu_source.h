#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "extension/menu.h"

namespace NautilusHost {

// Builds the extension's menu for one request. The extension is made on the first request
// (its start-up prepares the storage folder and writes one log line) and kept until release().
// Only the menu is ever asked of it here: chosen items run in a `tandrel` process of their own.
std::optional<Menu> buildMenu(MenuKind kind, std::optional<std::vector<std::filesystem::path>> selection,
                              std::filesystem::path target);

// Drops the extension, when the module is shut down.
void releaseMenuSource();

}  // namespace NautilusHost
