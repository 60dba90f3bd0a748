#pragma once

#include <string>

namespace Platform {

// Whether an application the settings name is there to start. On Linux a desktop entry counts
// only when the program it runs is found (its TryExec, else its Exec program); any other path
// when something exists there.
bool applicationInstalled(const std::string& path);

}  // namespace Platform
