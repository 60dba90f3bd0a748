#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Platform::Linux {

// A desktop entry's Exec value (as its key file reader gives it) with its program, the first word,
// replaced by `program`, quoted so that GLib's shell-like reading gives it back as it is and the
// other words as they were. None when the value does not read, or cannot be rewritten faithfully.
std::optional<std::string> withProgram(std::string_view exec, const std::string& program);

}  // namespace Platform::Linux
