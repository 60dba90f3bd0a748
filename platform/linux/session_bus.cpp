/*
 * Judges from environment variables and one stat whether a session bus and a graphical session are
 * there, without connecting to either. A variable set to an empty string counts as unset.
 */
#include "platform/linux/session_bus.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace Platform::Linux {

bool hasSessionBus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return false;
  struct stat status {};
  const std::string socket = std::string(runtime) + "/bus";
  // Only a socket counts: a missing path or a regular file of that name gives false.
  return stat(socket.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

bool hasGraphicalSession() {
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace Platform::Linux
