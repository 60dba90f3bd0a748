#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <utility>

// The free-name rule that every writer of a new item follows.
namespace Actions {

// `name` in `folder` when nothing exists there, else "base N.ext" for the first free N >= 2.
std::filesystem::path freeURL(const std::filesystem::path& folder, const std::string& name);

// The same, also passing over the names in `taken`: names another writer took between our look
// and our placing, which may still look free (a dangling symlink does).
std::filesystem::path freeURL(const std::filesystem::path& folder, const std::string& name,
                              const std::set<std::string>& taken);

// The extension is what follows the last "."; the base is what comes before it. A name that is
// only a leading dot followed by text (a hidden file) has no extension: the whole name is its
// base. A name that ends in "." has an empty extension, and the "." is not part of its base.
std::pair<std::string, std::string> baseAndExtension(const std::string& name);

}  // namespace Actions
