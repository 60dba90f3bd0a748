/*
 * Converts Nautilus file objects into filesystem paths, singly or as a list that is given up whole
 * at the first item without a local path.
 */
#include "hosts/nautilus/local_paths.h"

namespace NautilusHost {

std::optional<std::filesystem::path> localPath(NautilusFileInfo* file) {
  if (file == nullptr) return std::nullopt;
  GFile* location = nautilus_file_info_get_location(file);
  if (location == nullptr) return std::nullopt;
  std::optional<std::filesystem::path> result;
  if (g_file_has_uri_scheme(location, "file")) {
    if (char* path = g_file_get_path(location)) {
      // The path makes its own copy of the string, so GLib's can be freed right after.
      result = path;
      g_free(path);
    }
  }
  g_object_unref(location);
  return result;
}

std::optional<std::vector<std::filesystem::path>> localPaths(GList* files) {
  if (files == nullptr) return std::nullopt;
  std::vector<std::filesystem::path> paths;
  for (GList* node = files; node != nullptr; node = node->next) {
    auto path = localPath(NAUTILUS_FILE_INFO(node->data));
    if (!path) return std::nullopt;
    paths.push_back(std::move(*path));
  }
  return paths;
}

}  // namespace NautilusHost
