#include "platform/linux/entry_program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>


namespace Platform::Linux {
namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// A string value's escapes: \s \n \t \r \\. Any other backslash is kept with what follows, so
// the quoting rule below still sees it.
std::string unescapedValue(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    switch (value[++i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      default: out += '\\'; out += value[i]; break;
    }
  }
  return out;
}

// The first argument of an Exec value: a double-quoted word, in which a backslash takes the next
// character as it is, or the characters up to the first blank.
std::string firstWord(std::string_view exec) {
  std::size_t i = exec.find_first_not_of(" \t");
  if (i == std::string_view::npos) return {};
  std::string word;
  if (exec[i] == '"') {
    for (++i; i < exec.size() && exec[i] != '"'; ++i) {
      if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
      word += exec[i];
    }
    return word;
  }
  for (; i < exec.size() && exec[i] != ' ' && exec[i] != '\t'; ++i) word += exec[i];
  return word;
}

bool runnable(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::vector<std::pair<std::string_view, std::string_view>> mainGroupValues(std::string_view text) {
  std::vector<std::pair<std::string_view, std::string_view>> values;
  bool inMainGroup = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      inMainGroup = line == "[Desktop Entry]";
      continue;
    }
    if (!inMainGroup) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    values.emplace_back(trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1)));
  }
  return values;
}

EntryProgram entryProgram(std::string_view text) {
  EntryProgram result;
  std::optional<std::string> tryExec;
  std::optional<std::string> exec;
  for (const auto& [key, value] : mainGroupValues(text)) {
    // The last of a repeated key counts, as GLib's key file reader has it.
    if (key == "TryExec") tryExec = unescapedValue(value);
    else if (key == "Exec") exec = firstWord(unescapedValue(value));
  }
  if (tryExec && !tryExec->empty()) result.program = std::move(tryExec);
  else if (exec && !exec->empty()) result.program = std::move(exec);
  return result;
}

std::optional<std::string> findProgram(const std::string& program, std::string_view searchPath) {
  if (program.empty()) return std::nullopt;
  if (program.find('/') != std::string::npos) {
    if (program.front() == '/' && runnable(program)) return program;
    return std::nullopt;
  }
  while (true) {
    const std::size_t end = searchPath.find(':');
    const std::string_view folder = searchPath.substr(0, end);
    // An empty or relative entry would mean the caller's working folder, which says nothing
    // about what the desktop can start.
    if (!folder.empty() && folder.front() == '/') {
      std::string candidate = std::string(folder) + "/" + program;
      if (runnable(candidate)) return candidate;
    }
    if (end == std::string_view::npos) return std::nullopt;
    searchPath.remove_prefix(end + 1);
  }
}

std::optional<std::string> findProgram(const std::string& program) {
  const char* path = std::getenv("PATH");
  return findProgram(program, path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin");
}

}  // namespace Platform::Linux
