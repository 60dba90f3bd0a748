#pragma once

#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace Actions {

// The visible entries of the template folder, sorted like the Finder sorts names: the first
// `first` of them, chosen while listing, so that a huge folder costs no sort of all its names.
// Never fails: an unreadable folder gives an empty list.
std::vector<std::filesystem::path> templates(std::size_t first = std::numeric_limits<std::size_t>::max());

// Copies a template (file or whole folder) into `folder` as "未命名[.ext]" under a free name.
// Throws Actions::Failure "新建文件失败：<reason>".
std::filesystem::path newFile(const std::filesystem::path& from, const std::filesystem::path& in);

}  // namespace Actions
