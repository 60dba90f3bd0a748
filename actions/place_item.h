#pragma once

#include <filesystem>
#include <functional>
#include <string>

// New items are placed without ever replacing an existing one: they are made under a
// temporary name in the destination folder and then renamed into the free name with a
// no-replace rename. Every function throws std::system_error carrying the platform's
// reason, and leaves no temporary behind.
namespace Actions {

// `make` writes the new item at the temporary path it is given; the result lands at
// freeURL(folder, name), which is returned.
std::filesystem::path placeNew(const std::filesystem::path& folder, const std::string& name,
                               const std::function<void(const std::filesystem::path& temporary)>& make);

// A copy of a file, symlink or whole folder, placed as above.
std::filesystem::path copyInto(const std::filesystem::path& source, const std::filesystem::path& folder,
                               const std::string& name);

// rename(2) with no-replace into freeURL(folder, name); across file systems the item is
// copied first and the source removed only after the whole copy succeeded.
std::filesystem::path moveInto(const std::filesystem::path& source, const std::filesystem::path& folder,
                               const std::string& name);

// Renames that never replace what is already at the destination. Both throw std::system_error
// with the platform's reason ("File exists" when the name is taken).
// renameat2(RENAME_NOREPLACE); where the file system refuses the flag, renameByClaiming.
void renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);
// The fallback: link()+unlink() for anything but a folder; for a folder, claim the name with
// mkdir() and rename onto that empty folder.
void renameByClaiming(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace Actions
