#include "companion/ombrix_places.h"

#include <cstdlib>
#include <string_view>

#include "storage/paths.h"

namespace Ombrix {
namespace detail {

namespace {

bool absolute(const char* path) { return path && *path == '/'; }

}  // namespace

std::vector<std::filesystem::path> applicationFoldersFrom(const char* xdgDataHome, const char* xdgDataDirs,
                                                          const std::string& home) {
  std::vector<std::filesystem::path> folders;
  folders.push_back(absolute(xdgDataHome) ? std::filesystem::path(xdgDataHome) / "applications"
                                          : std::filesystem::path(home) / ".local/share/applications");
  // Unset or empty means the defaults; relative entries are invalid and skipped.
  const std::string_view dirs = xdgDataDirs && *xdgDataDirs ? xdgDataDirs : "/usr/local/share/:/usr/share/";
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string_view::npos) end = dirs.size();
    const std::string_view dir = dirs.substr(start, end - start);
    if (!dir.empty() && dir.front() == '/') folders.push_back(std::filesystem::path(dir) / "applications");
    start = end + 1;
  }
  return folders;
}

std::filesystem::path apiJsonPathFrom(const char* xdgConfigHome, const std::string& home) {
#ifdef __APPLE__
  (void)xdgConfigHome;
  return std::filesystem::path(home) / "Library/Application Support/OMBRIX/api.json";
#else
  if (absolute(xdgConfigHome)) return std::filesystem::path(xdgConfigHome) / "OMBRIX/api.json";
  return std::filesystem::path(home) / ".config/OMBRIX/api.json";
#endif
}

}  // namespace detail

std::vector<std::filesystem::path> applicationFolders() {
  return detail::applicationFoldersFrom(std::getenv("XDG_DATA_HOME"), std::getenv("XDG_DATA_DIRS"), Paths::realHome());
}

std::filesystem::path apiJsonPath() {
  return detail::apiJsonPathFrom(std::getenv("XDG_CONFIG_HOME"), Paths::realHome());
}

}  // namespace Ombrix
