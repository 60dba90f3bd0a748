#include "extension/editors.h"

#include <filesystem>
#include <system_error>

#include "platform/installed_application.h"

std::vector<std::string> installedEditors(const Config& config) {
  std::vector<std::string> retained;
  for (const auto& path : config.editors)
    if (Platform::applicationInstalled(path)) retained.push_back(path);
  return retained;
}

bool terminalOffered(const Config& config) {
  const std::string& terminal = config.terminal;
  std::error_code ignored;
  return !terminal.ends_with(".desktop") || !std::filesystem::exists(terminal, ignored) ||
         Platform::applicationInstalled(terminal);
}
