#pragma once

#include <filesystem>
#include <vector>

namespace Platform::Linux {

// The freedesktop file manager interface (org.freedesktop.FileManager1) on the session bus, which
// GNOME Files, Dolphin, Nemo and Thunar answer.
class FileManagerBus {
 public:
  // Asks the file manager to show the items selected, starting it when needed. Returns once the
  // request is on its way; nothing waits for an answer, and without a session bus nothing happens.
  void showItems(const std::vector<std::filesystem::path>& items);
};

}  // namespace Platform::Linux
