#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Platform::Linux {

// The freedesktop file manager interface (org.freedesktop.FileManager1) on the session bus, which
// GNOME Files, Dolphin, Nemo and Thunar answer.
class FileManagerBus {
 public:
  // Asks the file manager to show the items selected, starting it when needed. Returns once the
  // request is on its way, within a few seconds whatever the bus does; nothing waits for the file
  // manager's answer. Without a session bus nothing happens. Returns why the request could not
  // be sent, if it could not.
  std::optional<std::string> showItems(const std::vector<std::filesystem::path>& items);
};

}  // namespace Platform::Linux
