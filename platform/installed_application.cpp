/*
 * Asks GIO about desktop entries off macOS, and the file system about every other path.
 */
#include "platform/installed_application.h"

#include <exception>
#include <filesystem>
#include <system_error>

#ifndef __APPLE__
#include "platform/linux/gio_desktop.h"
#include "platform/own_module.h"
#endif

namespace Platform {

bool applicationInstalled(const std::string& path) {
#ifndef __APPLE__
  if (path.ends_with(".desktop")) {
    try {
      return ownModule<Linux::GioDesktop>().entryInstalled(path);
    } catch (const std::exception&) {
      return false;  // without GIO nothing could start it either
    }
  }
#endif
  // With an error code, a path that cannot be examined gives false instead of throwing.
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

}  // namespace Platform
