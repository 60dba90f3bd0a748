/*
 * Builds the path of the endpoint file; the rule takes the variable and the home as arguments, and
 * only apiJsonPath() reads the real ones.
 */
#include "companion/ombrix_places.h"

#include <cstdlib>
#include <string_view>

#include "storage/paths.h"

namespace Ombrix {
namespace detail {

namespace {

bool absolute(const char* path) { return path && *path == '/'; }

}  // namespace

std::filesystem::path apiJsonPathFrom(const char* xdgConfigHome, const std::string& home) {
#ifdef __APPLE__
  (void)xdgConfigHome;
  return std::filesystem::path(home) / "Library/Application Support/OMBRIX/api.json";
#else
  // An unset, empty or relative value falls through to .config; absolute() tests for null before
  // reading the first character.
  if (absolute(xdgConfigHome)) return std::filesystem::path(xdgConfigHome) / "OMBRIX/api.json";
  return std::filesystem::path(home) / ".config/OMBRIX/api.json";
#endif
}

}  // namespace detail

std::filesystem::path apiJsonPath() {
  return detail::apiJsonPathFrom(std::getenv("XDG_CONFIG_HOME"), Paths::realHome());
}

}  // namespace Ombrix
