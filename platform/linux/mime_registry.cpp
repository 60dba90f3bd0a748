/*
 * Looks up the MIME type for a file name by handing the question to the GIO desktop module.
 */
#include "platform/mime_registry.h"

#include "platform/linux/gio_desktop.h"
#include "platform/own_module.h"

namespace Platform {

std::string mimeTypeForName(const std::string& fileName) {
  return ownModule<Linux::GioDesktop>().mimeTypeForName(fileName);
}

}  // namespace Platform
