/*
 * Hands the path to the Linux entry check, or accepts every path on macOS.
 */
#include "platform/application_folders.h"

#ifndef __APPLE__
#include "platform/linux/entry_folders.h"
#endif

namespace Platform {

bool applicationOpensFolders(const std::string& path) {
#ifndef __APPLE__
  return Linux::opensFolders(path);
#else
  (void)path;
  return true;
#endif
}

}  // namespace Platform
