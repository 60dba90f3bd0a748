#pragma once

#include <nautilus-extension.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace NautilusHost {

// The path of an item on the local file system; none for anything else (trash://, recent://,
// sftp://, and remote folders that a FUSE bridge happens to give a path).
std::optional<std::filesystem::path> localPath(NautilusFileInfo* file);

// The paths of all the items in order; none when the list is empty or any item is not local.
std::optional<std::vector<std::filesystem::path>> localPaths(GList* files);

}  // namespace NautilusHost
