#include "hosts/common/run_command.h"

#include <glib.h>

#include <exception>

#include "platform/escape_controls.h"
#include "platform/linux/child_process.h"
#include "storage/log.h"

namespace Hosts {

std::string tandrelCommand() {
  const char* chosen = g_getenv("TANDREL_COMMAND");
  return chosen != nullptr && *chosen != '\0' ? chosen : TANDREL_INSTALLED_COMMAND;
}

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
                                     choice.title,
                                     "--"};
  for (const auto& item : request.selection) arguments.push_back(item.string());
  return arguments;
}

void run(const Choice& choice) noexcept {
  try {
    const std::string command = tandrelCommand();
    if (auto error = Platform::Linux::startDetached(runArguments(command, choice))) {
      g_message("Tandrel: cannot start %s: %s", Platform::escapeControls(command).c_str(),
                Platform::escapeControls(*error).c_str());
      Log::write("error: cannot start " + command + ": " + *error);
    }
  } catch (const std::exception& error) {
    g_message("Tandrel: %s", Platform::escapeControls(error.what()).c_str());
  } catch (...) {
    g_message("Tandrel: unknown failure");
  }
}

}  // namespace Hosts
