#pragma once

#include <filesystem>
#include <string>

// Where Tandrel keeps its files. Nothing here creates anything except ensure().
namespace Paths {

// TDL_HOME when set and not empty; else $XDG_CONFIG_HOME/tandrel when that is absolute;
// else <home>/.config/tandrel. Worked out once per process, thread-safe.
std::filesystem::path root();

// The user's home from the user database, else $HOME. Worked out afresh on every call.
std::string realHome();

std::filesystem::path config();     // root/config.json
std::filesystem::path cut();        // root/cut.json
std::filesystem::path log();        // root/tdl.log
std::filesystem::path templates();  // root/Templates

// Creates the root and the template folder, and seeds the two default templates into a
// template folder without visible entries. Never fails, never reports.
void ensure();

}  // namespace Paths
