#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Actions {

// The visible entries of the template folder, sorted like the Finder sorts names.
// Never fails: an unreadable folder gives an empty list.
std::vector<std::filesystem::path> templates();

// Copies a template (file or whole folder) into `folder` as "未命名[.ext]" under a free name.
// Throws Actions::Failure "新建文件失败：<reason>".
std::filesystem::path newFile(const std::filesystem::path& from, const std::filesystem::path& in);

}  // namespace Actions
