#include "platform/linux/exec_line.h"

#include <glib.h>

#include <algorithm>

namespace Platform::Linux {
namespace {

// Where the first word of an Exec value ends, as GLib's shell-like reading takes it.
std::size_t firstWordEnd(std::string_view exec) {
  std::size_t i = exec.find_first_not_of(" \t\n");
  if (i == std::string_view::npos) return exec.size();
  for (; i < exec.size() && exec[i] != ' ' && exec[i] != '\t' && exec[i] != '\n'; ++i) {
    if (exec[i] == '\\') {
      ++i;
    } else if (exec[i] == '\'') {
      i = exec.find('\'', i + 1);
      if (i == std::string_view::npos) return exec.size();
    } else if (exec[i] == '"') {
      for (++i; i < exec.size() && exec[i] != '"'; ++i)
        if (exec[i] == '\\') ++i;
    }
  }
  return std::min(i, exec.size());
}

struct Words {
  int count = 0;
  char** argv = nullptr;
  explicit Words(const std::string& text) { g_shell_parse_argv(text.c_str(), &count, &argv, nullptr); }
  ~Words() { g_strfreev(argv); }
};

}  // namespace

std::optional<std::string> withProgram(std::string_view exec, const std::string& program) {
  const Words before{std::string(exec)};
  if (before.argv == nullptr) return std::nullopt;
  std::string escaped;  // a "%" would begin a field code
  for (const char c : program) escaped += c == '%' ? std::string("%%") : std::string(1, c);
  char* quoted = g_shell_quote(escaped.c_str());
  std::string rewritten = quoted + std::string(exec.substr(firstWordEnd(exec)));
  g_free(quoted);
  // Checked rather than trusted: the other words must read back exactly as they were.
  const Words after{rewritten};
  if (after.argv == nullptr || after.count != before.count || escaped != after.argv[0]) return std::nullopt;
  for (int i = 1; i < before.count; ++i)
    if (std::string_view(before.argv[i]) != after.argv[i]) return std::nullopt;
  return rewritten;
}

}  // namespace Platform::Linux
