#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "extension/menu.h"

namespace NautilusHost {

// What a chosen item works on: the kind of menu it was in, that menu's folder and the selection.
struct RunContext {
  MenuKind kind = MenuKind::items;  // items, or container for the folder's menu
  std::filesystem::path target;
  std::vector<std::filesystem::path> selection;
};

// The `tandrel` to start: TANDREL_COMMAND when set and not empty, else the installed one.
std::string tandrelCommand();

// tandrel run ACTION:TAG --kind items|container --target DIR -- PATH...
std::vector<std::string> runArguments(const std::string& command, const std::string& actionAndTag,
                                      const RunContext& context);

// Starts the program in a process of its own and returns at once; GLib reaps it. None on
// success, else why it could not be started.
std::optional<std::string> startDetached(const std::vector<std::string>& arguments);

}  // namespace NautilusHost
