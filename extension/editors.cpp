#include "extension/editors.h"

#include <algorithm>
#include <system_error>

#include "platform/application_folders.h"
#include "platform/installed_application.h"

bool targetsFolder(bool itemsMenu, const std::vector<std::filesystem::path>& selection) {
  if (!itemsMenu || selection.empty()) return true;
  // The menu asks this inside the file manager on every right-click: only the first items are
  // looked at, so that a huge selection or a slow mount costs no more than a small one. The click
  // asks the same question the same way, so it opens what the menu showed.
  constexpr size_t itemsLookedAt = 256;
  const auto end = selection.begin() + std::ptrdiff_t(std::min(selection.size(), itemsLookedAt));
  return std::any_of(selection.begin(), end, [](const std::filesystem::path& item) {
    std::error_code ignored;
    return std::filesystem::is_directory(item, ignored);
  });
}

std::vector<std::string> installedEditors(const Config& config, bool forFolder) {
  std::vector<std::string> retained;
  for (const auto& path : config.editors)
    if (Platform::applicationInstalled(path) && (!forFolder || Platform::applicationOpensFolders(path)))
      retained.push_back(path);
  return retained;
}

bool terminalOffered(const Config& config) {
  const std::string& terminal = config.terminal;
  std::error_code ignored;
  return !terminal.ends_with(".desktop") || !std::filesystem::exists(terminal, ignored) ||
         Platform::applicationInstalled(terminal);
}
