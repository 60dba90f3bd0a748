#pragma once

#include <optional>
#include <string>

#include "extension/menu.h"
#include "hosts/common/menu_request.h"

namespace Hosts {

// Builds the extension's menu for one request. The first request of the module's life prepares
// the storage folder and writes one log line. Only the menu is built here: chosen items run in a
// `tandrel` process of their own.
std::optional<Menu> buildMenu(const Request& request);

// An application's own icon (an icon name or an image file), or empty.
std::string applicationIcon(const std::string& application);

// Forgets what was kept and writes out the log, when the module is shut down.
void shutDown() noexcept;

}  // namespace Hosts
