#pragma once

#include <filesystem>

// Renames that never replace what is already at the destination. Both throw std::system_error
// with the platform's reason ("File exists" when the name is taken).
namespace Actions {

// renameat2(RENAME_NOREPLACE); where the file system refuses the flag, renameByClaiming.
void renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// The fallback: link()+unlink() for anything but a folder; for a folder, claim the name with
// mkdir() and rename onto that empty folder.
void renameByClaiming(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace Actions
