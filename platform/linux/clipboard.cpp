#include "platform/linux/clipboard.h"

#include <glib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/escape_controls.h"
#include "platform/linux/child_process.h"
#include "platform/linux/entry_program.h"
#include "platform/linux/wayland_compositor.h"
#include "platform/own_module.h"
#include "platform/translation.h"

namespace Platform::Linux {
namespace {

using namespace std::chrono_literals;

// Both tools hand the text to a copy of themselves that serves it and return at once; the limit
// only guards against a display that does not answer.
constexpr auto kHandOff = 5s;

// Exit statuses of tandrel-x11-clipboard (x11_clipboard_server.cpp).
constexpr int kDisplayUnreachable = 1;
constexpr int kClipboardRefused = 3;

const char* variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// The tool's own words on one line: "exec cat: No such file or directory; Failed to copy the file".
std::string reason(const std::string& errors) {
  std::string line;
  for (const char* part = errors.c_str(); *part != '\0';) {
    const char* end = std::strchr(part, '\n');
    if (end == nullptr) end = part + std::strlen(part);
    g_autofree char* trimmed = g_strstrip(g_strndup(part, size_t(end - part)));
    if (*trimmed != '\0') line += (line.empty() ? "" : "; ") + std::string(trimmed);
    part = *end == '\0' ? end : end + 1;
  }
  return Platform::escapeControls(line);
}

std::optional<std::string> run(const std::string& program, std::vector<std::string> arguments,
                               const std::string& text, RunReport& report) {
  const std::string tool = std::filesystem::path(program).filename().string();
  arguments.insert(arguments.begin(), program);
  switch (runWithInput(arguments, text, kHandOff, &report)) {
    case RunOutcome::exited: return std::nullopt;
    case RunOutcome::notStarted: return Tr::format(Tr::tr("%s 无法启动"), {tool});
    case RunOutcome::timedOut: return Tr::format(Tr::tr("%s 5 秒内没有收下文字"), {tool});
    case RunOutcome::failed: break;
  }
  const std::string why = reason(report.errors);
  if (why.empty()) return Tr::format(Tr::tr("%s 没有收下文字"), {tool});
  return Tr::format(Tr::tr("%s 没有收下文字：%s"), {tool, why});
}

// The text is offered as text, whatever it looks like: left to guess, wl-copy offers a name
// starting "From " as a mailbox, which no editor pastes.
std::optional<std::string> copyWithWlCopy(const std::string& text) {
  const auto program = findProgram("wl-copy");
  if (!program) return Tr::tr("找不到 wl-copy（请安装 wl-clipboard）");
  RunReport report;
  return run(*program, {"--type", "text/plain;charset=utf-8"}, text, report);
}

std::optional<std::string> copyWithX11Helper(const std::string& text) {
  RunReport report;
  auto failure = run(Platform::ownProgramPath("tandrel-x11-clipboard"), {}, text, report);
  if (!failure) return std::nullopt;
  if (report.exitStatus == kDisplayUnreachable)
    return Tr::format(Tr::tr("无法连接 X11 显示“%s”"), {Platform::escapeControls(variable("DISPLAY"))});
  if (report.exitStatus == kClipboardRefused) return Tr::tr("X11 服务器没有把剪贴板交给 tandrel-x11-clipboard");
  return failure;
}

}  // namespace

// On Wayland the compositor decides: one with a data-control protocol takes the text from
// wl-copy without a window; without one (mutter), wl-copy would map a window and take the
// keyboard focus, while our X11 helper reaches Wayland clients through Xwayland. A Wayland
// display that cannot be reached (a stale WAYLAND_DISPLAY over ssh or in tmux) leaves X11.
std::optional<std::string> Clipboard::setString(const std::string& text) {
  const char* wayland = variable("WAYLAND_DISPLAY");
  const bool x11 = variable("DISPLAY") != nullptr;
  if (wayland == nullptr && !x11) return Tr::tr("没有图形会话");
  if (wayland != nullptr) {
    const auto compositor = askCompositor(wayland, 2s);
    switch (compositor.access) {
      case CompositorClipboard::Access::dataControl: return copyWithWlCopy(text);
      case CompositorClipboard::Access::none:
        if (!x11) return Tr::tr("Wayland 合成器不让后台程序设置剪贴板，也没有 X11 显示");
        break;
      case CompositorClipboard::Access::unreachable:
        if (!x11)
          return Tr::format(Tr::tr("无法连接 Wayland 显示“%s”：%s"),
                            {Platform::escapeControls(wayland), compositor.why});
        break;
    }
  }
  return copyWithX11Helper(text);
}

}  // namespace Platform::Linux
