/*
 * Turns a list of paths into one text in the chosen style, with separators only between entries;
 * the home folder is looked up once per call, and only for the tilde style.
 */
#include "actions/path_text.h"

#include "actions/url_path.h"
#include "storage/paths.h"

namespace Actions {
namespace {

std::string singleQuoted(const std::string& path) {
  std::string quoted = "'";
  for (char c : path) {
    // A shell has no escape inside single quotes, so the string is closed, an escaped quote added
    // and the string reopened: it's becomes 'it'\''s'.
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

// Byte for byte: a home written in another Unicode normalisation form stays unshortened.
std::string withTilde(const std::string& path, const std::string& home) {
  if (home.empty()) return path;  // without a home there is nothing to shorten
  if (path == home) return "~";
  // The slash test keeps siblings out: with home "/home/al", "/home/al/x" becomes "~/x" but
  // "/home/alex" stays whole.
  if (path.size() > home.size() && path.compare(0, home.size(), home) == 0 && path[home.size()] == '/')
    return "~" + path.substr(home.size());
  return path;
}

}  // namespace

std::optional<PathStyle> pathStyle(long rawValue) {
  if (rawValue < 1 || rawValue > 4) return std::nullopt;
  return PathStyle(rawValue);
}

std::string pathText(const std::vector<std::filesystem::path>& urls, PathStyle style) {
  const std::string home = style == PathStyle::tilde ? urlPath(Paths::realHome()) : std::string();
  std::string text;
  for (size_t i = 0; i < urls.size(); ++i) {
    // Quoted paths are joined by spaces so that a shell reads them as separate arguments of one
    // command.
    if (i > 0) text += style == PathStyle::shell ? " " : "\n";
    const std::string path = urlPath(urls[i]);
    switch (style) {
      case PathStyle::full: text += path; break;
      case PathStyle::tilde: text += withTilde(path, home); break;
      case PathStyle::name: text += lastComponent(urls[i]); break;
      case PathStyle::shell: text += singleQuoted(path); break;
    }
  }
  return text;
}

}  // namespace Actions
