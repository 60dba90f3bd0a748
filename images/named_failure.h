#pragma once

#include <filesystem>
#include <string_view>

#include "actions/failure.h"

namespace Images {

// "“name”" + message, naming the file's last path component, as every picture failure reads.
Actions::Failure fail(const std::filesystem::path& url, std::string_view message);

}  // namespace Images
