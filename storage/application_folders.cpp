/*
 * Works out where desktop entries live and looks one up by file name. The environment and home are
 * read in applicationFolders and passed to applicationFoldersFrom, which depends on its arguments
 * alone. The list is rebuilt for each lookup and searched in order, so a user's entry wins over a
 * system one of the same name.
 */
#include "storage/application_folders.h"

#include <cstdlib>
#include <system_error>

#include "storage/paths.h"

namespace Paths {
namespace detail {

std::vector<std::filesystem::path> applicationFoldersFrom(const char* xdgDataHome, const char* xdgDataDirs,
                                                          const std::string& home) {
  std::vector<std::filesystem::path> folders;
  folders.push_back(xdgDataHome && *xdgDataHome == '/' ? std::filesystem::path(xdgDataHome) / "applications"
                                                       : std::filesystem::path(home) / ".local/share/applications");
  // Unset or empty means the defaults; relative entries are invalid and skipped.
  const std::string_view dirs = xdgDataDirs && *xdgDataDirs ? xdgDataDirs : "/usr/local/share/:/usr/share/";
  // For "/a::b:/c" the pieces are "/a", "", "b" and "/c"; only /a/applications and /c/applications
  // are added. The defaults do not return when no piece qualifies.
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string_view::npos) end = dirs.size();
    const std::string_view dir = dirs.substr(start, end - start);
    if (!dir.empty() && dir.front() == '/') folders.push_back(std::filesystem::path(dir) / "applications");
    start = end + 1;
  }
  return folders;
}

}  // namespace detail

std::vector<std::filesystem::path> applicationFolders() {
  return detail::applicationFoldersFrom(std::getenv("XDG_DATA_HOME"), std::getenv("XDG_DATA_DIRS"), Paths::realHome());
}

std::optional<std::filesystem::path> findDesktopEntry(std::string_view fileName) {
  for (const auto& folder : applicationFolders()) {
    // A desktop entry is a file; a folder of that name is not one.
    std::error_code ignored;
    auto entry = folder / fileName;
    // With the error_code overload, a missing or unreadable path gives false and the search moves
    // on instead of throwing.
    if (std::filesystem::is_regular_file(entry, ignored)) return entry;
  }
  return std::nullopt;
}

}  // namespace Paths
