#include "hosts/nautilus/run_command.h"

#include <glib.h>
#include <unistd.h>

namespace NautilusHost {

std::string tandrelCommand() {
  const char* chosen = g_getenv("TANDREL_COMMAND");
  return chosen != nullptr && *chosen != '\0' ? chosen : TANDREL_INSTALLED_COMMAND;
}

std::vector<std::string> runArguments(const std::string& command, const std::string& actionAndTag,
                                      const RunContext& context) {
  std::vector<std::string> arguments{command,    "run",     actionAndTag, "--kind", context.kind == MenuKind::items ? "items" : "container",
                                     "--target", context.target.string(), "--"};
  for (const auto& item : context.selection) arguments.push_back(item.string());
  return arguments;
}

namespace {

// Runs in the started program between fork and exec. A session of its own keeps the work going
// when the terminal that Files was started from is closed or interrupted.
void ownSession(gpointer) { setsid(); }

}  // namespace

std::optional<std::string> startDetached(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // No G_SPAWN_DO_NOT_REAP_CHILD: GLib starts the program through an intermediate child that it
  // waits for, so the program is adopted by init and no zombie is left behind in Files.
  GError* error = nullptr;
  if (g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_STDIN_FROM_DEV_NULL, ownSession, nullptr, nullptr, &error))
    return std::nullopt;
  std::string message = error->message;
  g_error_free(error);
  return message;
}

}  // namespace NautilusHost
