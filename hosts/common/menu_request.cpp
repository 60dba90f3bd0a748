/*
 * Turns the URIs a file manager hands over into a Request with plain local paths. Both request
 * makers go through localPath and give nothing at all when it refuses a URI.
 */
#include "hosts/common/menu_request.h"

#include <glib.h>

#include <cstring>

namespace Hosts {

std::optional<std::filesystem::path> localPath(std::string_view uri) {
  const std::string text(uri);
  char* host = nullptr;
  char* path = g_filename_from_uri(text.c_str(), &host, nullptr);  // file: URIs only
  std::optional<std::filesystem::path> result;
  if (path != nullptr && (host == nullptr || std::strcmp(host, "localhost") == 0)) {
    std::string local = path;
    while (local.size() > 1 && local.back() == '/') local.pop_back();
    result = std::filesystem::path(std::move(local));
  }
  // Both strings are owned here, and g_free accepts null, so a failed conversion needs no branch.
  g_free(path);
  g_free(host);
  return result;
}

std::optional<Request> selectionRequest(const std::vector<std::string>& uris) {
  if (uris.empty()) return std::nullopt;
  Request request;
  request.selection.reserve(uris.size());
  for (const auto& uri : uris) {
    auto path = localPath(uri);
    // One refused item drops the whole request, not just that item.
    if (!path) return std::nullopt;
    request.selection.push_back(std::move(*path));
  }
  request.menu = MenuFor::selection;
  request.target = request.selection.front().parent_path();
  return request;
}

std::optional<Request> folderRequest(std::string_view uri) {
  auto path = localPath(uri);
  if (!path) return std::nullopt;
  Request request;
  request.menu = MenuFor::folder;
  request.target = std::move(*path);
  return request;
}

}  // namespace Hosts
