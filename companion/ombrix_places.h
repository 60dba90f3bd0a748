#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Where Ombrix keeps what Tandrel looks for. On Linux a desktop application lives by the XDG base
// directory rules: its desktop entry in an "applications" folder of the data folders, its own
// files under the configuration folder, where macOS keeps them in Application Support.
namespace Ombrix {

// The endpoint file: $XDG_CONFIG_HOME/OMBRIX/api.json when that is absolute, else
// <home>/.config/OMBRIX/api.json; on macOS <home>/Library/Application Support/OMBRIX/api.json.
// <home> is the real home, from the user database.
std::filesystem::path apiJsonPath();

namespace detail {

// The rule above with the variable and the home given.
std::filesystem::path apiJsonPathFrom(const char* xdgConfigHome, const std::string& home);

}  // namespace detail
}  // namespace Ombrix
