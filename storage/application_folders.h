#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the desktop finds its applications' desktop entries, by the XDG base directory rules.
namespace Paths {

// The folders, in order: $XDG_DATA_HOME/applications when that is absolute, else
// <home>/.local/share/applications; then <dir>/applications for each absolute entry of
// $XDG_DATA_DIRS, else for /usr/local/share and /usr/share. <home> is the real home.
std::vector<std::filesystem::path> applicationFolders();

// The entry with this file name (such as "org.gnome.Console.desktop"), a regular file, in the
// first folder that has one, as the desktop finds it; none when no folder has it.
std::optional<std::filesystem::path> findDesktopEntry(std::string_view fileName);

namespace detail {

// The rules above with the variables and the home given.
std::vector<std::filesystem::path> applicationFoldersFrom(const char* xdgDataHome, const char* xdgDataDirs,
                                                          const std::string& home);

}  // namespace detail
}  // namespace Paths
