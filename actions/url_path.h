#pragma once

#include <filesystem>
#include <string>

// How a file URL reads as text: its path without trailing "/" (except the root itself), and
// its last component. Shared by the path text and the cut list.
namespace Actions {

inline std::string urlPath(const std::filesystem::path& url) {
  std::string text = url.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

inline std::string lastComponent(const std::filesystem::path& url) {
  const std::string text = urlPath(url);
  if (text == "/") return text;
  const size_t slash = text.rfind('/');
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

}  // namespace Actions
