#include "platform/linux/clipboard.h"

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/linux/child_process.h"

namespace Platform::Linux {
namespace {

bool isSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

std::optional<std::string> findProgram(const char* name) {
  g_autofree char* path = g_find_program_in_path(name);
  if (path == nullptr) return std::nullopt;
  return std::string(path);
}

std::optional<std::vector<std::string>> copyCommand() {
  if (isSet("WAYLAND_DISPLAY"))
    if (auto program = findProgram("wl-copy")) return std::vector<std::string>{*program};
  if (isSet("DISPLAY")) {
    if (auto program = findProgram("xclip")) return std::vector<std::string>{*program, "-selection", "clipboard"};
    if (auto program = findProgram("xsel")) return std::vector<std::string>{*program, "--clipboard", "--input"};
  }
  return std::nullopt;
}

}  // namespace

void Clipboard::setString(const std::string& text) {
  // The tools hand the text to a copy of themselves that serves it and return at once; the limit
  // only guards against a display that does not answer.
  const auto command = copyCommand();
  if (command && runWithInput(*command, text, std::chrono::seconds(5))) return;
  std::fputs("Tandrel: 无法访问剪贴板\n", stderr);
}

}  // namespace Platform::Linux
