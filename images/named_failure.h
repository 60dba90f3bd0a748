#pragma once

#include <filesystem>
#include <string_view>

#include "actions/failure.h"

namespace Images {

// A picture failure naming the file's last path component: `pattern` is the translated message,
// with %s for the name and a second %s for `reason`, if it has one ("“%s”读取失败：%s").
Actions::Failure fail(const std::filesystem::path& url, const char* pattern, std::string_view reason = {});

}  // namespace Images
