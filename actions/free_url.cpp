/*
 * Finds an unused name by probing the folder one candidate at a time; nothing is reserved, so a
 * name can be taken before the caller uses it.
 */
#include "actions/free_url.h"

#include "platform/file_io.h"

namespace fs = std::filesystem;

namespace Actions {

std::pair<std::string, std::string> baseAndExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  // A dot at index 0 does not split, so ".profile" stays whole, while "a.tar.gz" gives "a.tar" and
  // "gz".
  if (dot == std::string::npos || dot == 0) return {name, ""};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

fs::path freeURL(const fs::path& folder, const std::string& name) { return freeURL(folder, name, {}); }

fs::path freeURL(const fs::path& folder, const std::string& name, const std::set<std::string>& taken) {
  const auto isFree = [&](const std::string& candidate) {
    return !taken.contains(candidate) && !Platform::FileIO::somethingAt(folder / candidate);
  };
  if (isFree(name)) return folder / name;
  const auto [base, extension] = baseAndExtension(name);
  for (unsigned long long n = 2;; ++n) {
    std::string numbered = base + " " + std::to_string(n);
    // With an empty extension no dot is added: a taken "notes." is retried as "notes 2".
    if (!extension.empty()) numbered += "." + extension;
    if (isFree(numbered)) return folder / numbered;
  }
}

}  // namespace Actions
