#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Actions {

enum class PathStyle : int { full = 1, tilde = 2, name = 3, shell = 4 };

// 1 to 4 give a style, anything else none: the number comes from a menu tag.
std::optional<PathStyle> pathStyle(long rawValue);

// One piece per URL: joined by " " for shell, by "\n" otherwise.
std::string pathText(const std::vector<std::filesystem::path>& urls, PathStyle style);

}  // namespace Actions
