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

// The file manager this module lives in, as `tandrel run --host` names it ("nautilus", "nemo",
// "caja", "thunar", "dolphin"). Each module sets it once, when its file manager loads it.
void setHost(const char* name);

// The `tandrel` to start: TANDREL_COMMAND when set and not empty, else the installed one.
std::string tandrelCommand();

// Selections whose paths come to more bytes than this go to `tandrel run` on its standard input:
// the kernel refuses a program start whose arguments and environment pass about 2 MiB (or less,
// with a small stack limit), and the file manager's environment takes its own share of that.
constexpr size_t argumentBytesLimit = 128 * 1024;

// tandrel run ACTION:TAG --kind items|container --target DIR --seen TITLE --host NAME
//             [--paths-from - --path-count N] -- [PATH...]
// With `--paths-from -` the paths are not in the arguments but in pathsInput(), N of them.
std::vector<std::string> runArguments(const std::string& command, const Choice& choice);

// The selection as `--paths-from -` reads it, each path followed by a NUL byte, when it is too
// long for the arguments; empty otherwise.
std::string pathsInput(const Choice& choice);

// Starts `tandrel run` for the choice in a process of its own and returns at once; a long
// selection is written to it from a thread of its own. A start that fails is logged and shown
// to the user; nothing is thrown, as this runs in the file manager's handler of a click.
void run(const Choice& choice) noexcept;

// Starts the settings window, tandrel-settings beside tandrelCommand(), in a process of its own
// and returns at once. When it cannot be started (its package is only recommended) the user is
// told so; nothing is thrown.
void openSettings() noexcept;

}  // namespace Hosts
