#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The per-platform table behind a default Config, apart from the disk so that it can be
// checked with any set of installed applications.
namespace ConfigDefaults {

struct Applications {
  std::string terminal;
  std::vector<std::string> editors;
};

// Where an application of the table is installed, by the name the table gives it: on Linux a
// desktop entry's file name ("org.kde.konsole.desktop") or a program's name; elsewhere a path.
// None when it is not installed.
using Lookup = std::function<std::optional<std::string>(const std::string& name)>;

// Picks the default terminal and editors for the desktop that `currentDesktop` names (the
// colon-separated list of XDG_CURRENT_DESKTOP, such as "ubuntu:GNOME"; its first known name
// counts), from what `installed` finds.
Applications pick(std::string_view currentDesktop, const Lookup& installed);

// pick() for this session's desktop with what is installed on this machine: desktop entries in
// the XDG application folders whose program is found, programs on $PATH.
Applications installed();

}  // namespace ConfigDefaults
