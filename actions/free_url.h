#pragma once

#include <filesystem>
#include <string>
#include <utility>

// The free-name rule that every writer of a new item follows.
namespace Actions {

// `name` in `folder` when nothing exists there, else "base N.ext" for the first free N >= 2.
std::filesystem::path freeURL(const std::filesystem::path& folder, const std::string& name);

// Base and extension: the extension is what follows the last "."; a name that is only a leading
// dot followed by text, or that ends in ".", has none (the whole name is its base).
std::pair<std::string, std::string> baseAndExtension(const std::string& name);

}  // namespace Actions
