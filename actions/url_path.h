#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// How a file URL reads as text: its path without trailing "/" (except the root itself), and
// its last component. Shared by the path text and the cut list.
namespace Actions {

inline std::string urlPath(const std::filesystem::path& url) {
  std::string text = url.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// Whether an absolute path is already in its standardised form: no empty, "." or ".." component
// and no trailing "/". Such a path needs no lexically_normal(), which builds every component
// again.
inline bool isStandardised(std::string_view path) {
  if (path.empty() || path[0] != '/') return false;
  if (path.size() == 1) return true;
  for (size_t start = 1; start <= path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view name = path.substr(start, end - start);
    if (name.empty() || name == "." || name == "..") return false;
    start = end + 1;
  }
  return true;
}

inline std::string lastComponent(const std::filesystem::path& url) {
  const std::string text = urlPath(url);
  if (text == "/") return text;
  const size_t slash = text.rfind('/');
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

}  // namespace Actions
