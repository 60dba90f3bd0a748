#pragma once

#include <memory>
#include <string>
#include <vector>

#include "hosts/common/menu_request.h"

namespace Hosts {

// What choosing an item runs: the item's action and tag, on the request its menu was made for,
// and the item's title as the menu showed it, by which `tandrel run` tells whether the tag still
// names that item.
struct Choice {
  std::string actionAndTag;  // such as "copyPath:13001"
  std::shared_ptr<const Request> request;
  std::string title;
};

// The `tandrel` to start: TANDREL_COMMAND when set and not empty, else the installed one.
std::string tandrelCommand();

// tandrel run ACTION:TAG --kind items|container --target DIR --seen TITLE -- PATH...
std::vector<std::string> runArguments(const std::string& command, const Choice& choice);

// Starts `tandrel run` for the choice in a process of its own and returns at once. A start that
// fails is logged; nothing is thrown, as this runs in the file manager's handler of a click.
void run(const Choice& choice) noexcept;

}  // namespace Hosts
