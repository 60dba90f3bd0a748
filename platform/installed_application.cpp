#include "platform/installed_application.h"

#include <filesystem>
#include <system_error>

#ifndef __APPLE__
#include "platform/linux/entry_program.h"
#endif

namespace Platform {

bool applicationInstalled(const std::string& path) {
#ifndef __APPLE__
  if (path.ends_with(".desktop")) return Linux::entryInstalled(path);
#endif
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

}  // namespace Platform
