#include "extension/editors.h"

#include <filesystem>
#include <system_error>

std::vector<std::string> existingEditors(const Config& config) {
  std::vector<std::string> retained;
  for (const auto& path : config.editors) {
    std::error_code error;
    if (std::filesystem::exists(path, error)) retained.push_back(path);
  }
  return retained;
}
