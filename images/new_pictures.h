#pragma once

#include <filesystem>
#include <vector>

#include "images/operations.h"

// The operations that make picture files next to a source, inside the codec module.
namespace Images::codec {

std::filesystem::path convert(const std::filesystem::path& source, Format to);
std::filesystem::path resize(const std::filesystem::path& source, Resize request);
std::vector<std::filesystem::path> exportScales(const std::filesystem::path& source);
std::filesystem::path makeICNS(const std::filesystem::path& source);

}  // namespace Images::codec
