#include "platform/linux/file_uri.h"

#include <glib.h>

namespace Platform::Linux {

std::string fileUri(const std::filesystem::path& path) {
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
  // GLib's plain conversion, not GFile: a GFile would load the GVfs module and wake its daemon.
  g_autofree char* uri = g_filename_to_uri(absolute.c_str(), nullptr, nullptr);
  return uri ? uri : "";
}

}  // namespace Platform::Linux
