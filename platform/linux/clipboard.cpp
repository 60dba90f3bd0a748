#include "platform/linux/clipboard.h"

#include <glib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/linux/child_process.h"
#include "platform/own_module.h"
#include "platform/translation.h"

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

// wl-copy on Wayland; on X11, and under Wayland without wl-copy (its X11 clients share the
// clipboard), our own server.
std::optional<std::string> copyProgram() {
  if (isSet("WAYLAND_DISPLAY"))
    if (auto program = findProgram("wl-copy")) return program;
  if (isSet("DISPLAY")) return Platform::ownProgramPath("tandrel-x11-clipboard");
  return std::nullopt;
}

}  // namespace

std::optional<std::string> Clipboard::setString(const std::string& text) {
  if (!isSet("WAYLAND_DISPLAY") && !isSet("DISPLAY")) return Tr::tr("没有图形会话");
  const auto program = copyProgram();
  if (!program) return Tr::tr("找不到 wl-copy");
  const std::string tool = std::filesystem::path(*program).filename().string();
  // Both hand the text to a copy of themselves that serves it and return at once; the limit
  // only guards against a display that does not answer.
  switch (runWithInput({*program}, text, std::chrono::seconds(5))) {
    case RunOutcome::exited: return std::nullopt;
    case RunOutcome::notStarted: return Tr::format(Tr::tr("%s 无法启动"), {tool});
    case RunOutcome::failed: return Tr::format(Tr::tr("%s 没有收下文字"), {tool});
    case RunOutcome::timedOut: break;
  }
  return Tr::format(Tr::tr("%s 5 秒内没有收下文字"), {tool});
}

}  // namespace Platform::Linux
