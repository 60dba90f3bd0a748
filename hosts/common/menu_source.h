#pragma once

#include <optional>
#include <string>

#include "extension/menu.h"
#include "hosts/common/menu_request.h"

namespace Hosts {

// Builds the extension's menu for one request. The extension is made on the first request
// (its start-up prepares the storage folder and writes one log line) and kept until release().
// Only the menu is ever asked of it here: chosen items run in a `tandrel` process of their own.
std::optional<Menu> buildMenu(const Request& request);

// An application's own icon as the workspace gives it (an icon name or an image file), or empty.
std::string applicationIcon(const std::string& application);

// Drops the extension and writes out the log, when the module is shut down.
void shutDown() noexcept;

}  // namespace Hosts
