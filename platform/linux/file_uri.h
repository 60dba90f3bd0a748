#pragma once

#include <filesystem>
#include <string>

namespace Platform::Linux {

// The file:// URI of a path, made absolute first; any byte of a file name survives the escaping.
std::string fileUri(const std::filesystem::path& path);

}  // namespace Platform::Linux
