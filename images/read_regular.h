#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace Images::detail {

// At most `cap` bytes of a regular file (or a link to one); none when it is anything else (a
// FIFO would block its reader, a device may never end) or cannot be opened or read. The open
// never waits. A file that grows while it is read is cut at `cap`.
std::optional<std::string> readRegular(const std::filesystem::path& url, std::size_t cap);

}  // namespace Images::detail
