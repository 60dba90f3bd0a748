/*
 * Starts a chosen menu item, or the settings window, as a separate process. run() builds the
 * arguments and the optional input from one Choice, then starts the process with or without a pipe
 * for the paths. Failures end in the log and an alert, or in a GLib message when an exception was
 * thrown.
 */
#include "hosts/common/run_command.h"

#include <glib.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <string>

#include "platform/escape_controls.h"
#include "platform/linux/alert.h"
#include "platform/linux/child_process.h"
#include "platform/translation.h"
#include "storage/log.h"

namespace Hosts {
namespace {

// Keeps the pointer, not a copy, so the string given to setHost must outlive its use here. While
// it is null, --host is left out.
const char* hostName = nullptr;

// A `tandrel run` that has not read its paths by then is stuck; the writer gives up on it.
constexpr std::chrono::seconds inputLimit{60};

// Both runArguments and pathsInput ask this, so the flags and the bytes sent agree; a separate
// test in either could announce paths that never come.
bool pathsGoToInput(const Request& request) {
  size_t bytes = 0;
  // Each path costs its bytes, a closing NUL and its argv pointer: "/home/a/b.txt" counts 13 + 1 +
  // 8 = 22 with 8-byte pointers. A total exactly at the limit still goes in the arguments.
  for (const auto& item : request.selection) bytes += item.native().size() + 1 + sizeof(char*);
  return bytes > argumentBytesLimit;
}

}  // namespace

void setHost(const char* name) { hostName = name; }

std::string tandrelCommand() {
  const char* chosen = g_getenv("TANDREL_COMMAND");
  return chosen != nullptr && *chosen != '\0' ? chosen : TANDREL_INSTALLED_COMMAND;
}

// The request pointer must not be null. The command itself comes first, as the program to start.
std::vector<std::string> runArguments(const std::string& command, const Choice& choice) {
  const Request& request = *choice.request;
  std::vector<std::string> arguments{command,
                                     "run",
                                     choice.actionAndTag,
                                     "--kind",
                                     request.menu == MenuFor::selection ? "items" : "container",
                                     "--target",
                                     request.target.string(),
                                     "--seen",
                                     choice.title};
  if (hostName != nullptr) arguments.insert(arguments.end(), {"--host", hostName});
  const bool onInput = pathsGoToInput(request);
  // The count tells a whole list from one whose writer gave up between two paths.
  if (onInput)
    arguments.insert(arguments.end(),
                     {"--paths-from", "-", "--path-count", std::to_string(request.selection.size())});
  arguments.push_back("--");
  if (!onInput)
    for (const auto& item : request.selection) arguments.push_back(item.string());
  return arguments;
}

std::string pathsInput(const Choice& choice) {
  std::string input;
  if (!pathsGoToInput(*choice.request)) return input;
  for (const auto& item : choice.request->selection) {
    // The raw bytes go out unquoted: a file name can hold a newline but no NUL, so NUL separates
    // paths without ambiguity.
    input += item.native();
    input += '\0';
  }
  return input;
}

void run(const Choice& choice) noexcept {
  try {
    const std::string command = tandrelCommand();
    const auto arguments = runArguments(command, choice);
    std::string input = pathsInput(choice);
    // Empty input means the paths are in the arguments already, or that there are none, as for a
    // folder's menu.
    const auto error = input.empty() ? Platform::Linux::startDetached(arguments)
                                     : Platform::Linux::startDetachedWithInput(arguments, std::move(input), inputLimit);
    if (error) {
      Log::write("error: cannot start " + command + ": " + *error);
      // The work was to happen in that process, which would have said what went wrong; without it
      // the user would see nothing at all. The alert also writes to the file manager's stderr.
      Platform::Linux::Alert().show("Tandrel", Tr::format(Tr::tr("没能启动 Tandrel：%s"), {*error}));
    }
  } catch (const std::exception& error) {
    // An exception leaving a noexcept function would end the whole file manager through
    // std::terminate, so it stops here.
    g_message("Tandrel: %s", Platform::escapeControls(error.what()).c_str());
  } catch (...) {
    g_message("Tandrel: unknown failure");
  }
}

void openSettings() noexcept {
  try {
    // "/usr/bin/tandrel" leads to "/usr/bin/tandrel-settings". A bare "tandrel" has an empty
    // parent path and gives "tandrel-settings" with no folder.
    const std::string program =
        (std::filesystem::path(tandrelCommand()).parent_path() / "tandrel-settings").string();
    if (const auto error = Platform::Linux::startDetached({program})) {
      Log::write("error: cannot start " + program + ": " + *error);
      Platform::Linux::Alert().show(
          "Tandrel", Tr::format(Tr::tr("没能打开 Tandrel 设置：%s。设置窗口在软件包 tandrel-settings 里。"), {*error}));
    }
  } catch (const std::exception& error) {
    g_message("Tandrel: %s", Platform::escapeControls(error.what()).c_str());
  } catch (...) {
    g_message("Tandrel: unknown failure");
  }
}

}  // namespace Hosts
