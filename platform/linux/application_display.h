#pragma once

#include <string>

// How the desktop shows an application named by a path (a .desktop file or an executable). Both
// are asked for on every right-click that offers editors, so neither starts anything.
namespace Platform::Linux {

// A .desktop file's localised Name; otherwise the file name, less a trailing ".app".
std::string applicationName(const std::string& application);

// A .desktop file's Icon (an icon name or an image path); empty otherwise.
std::string applicationIcon(const std::string& application);

}  // namespace Platform::Linux
