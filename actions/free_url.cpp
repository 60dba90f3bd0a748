#include "actions/free_url.h"

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace Actions {
namespace {

// Whether anything is at the path, following symlinks: a dangling link counts as nothing.
bool somethingAt(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

std::pair<std::string, std::string> baseAndExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {name, ""};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

fs::path freeURL(const fs::path& folder, const std::string& name) {
  fs::path candidate = folder / name;
  if (!somethingAt(candidate)) return candidate;
  const auto [base, extension] = baseAndExtension(name);
  for (unsigned long long n = 2;; ++n) {
    std::string numbered = base + " " + std::to_string(n);
    if (!extension.empty()) numbered += "." + extension;
    candidate = folder / numbered;
    if (!somethingAt(candidate)) return candidate;
  }
}

}  // namespace Actions
