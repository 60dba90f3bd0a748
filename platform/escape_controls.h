#pragma once

#include <string>
#include <string_view>

namespace Platform {

// Text from outside (file and template names, another program's error texts) made safe for a
// terminal or a line of the log: control characters become visible escapes ("\n", "\r", "\t",
// "\x1b"; any other C0 or C1 character and DEL as \xNN), and so do bytes that are not UTF-8
// and the marks that reorder or break a line (bidirectional controls such as U+202E, the line
// and paragraph separators: \u202e, \u2028), so no name can colour or retitle a terminal, move
// its cursor, disguise its own extension, or start a forged log line.
// Everything else, backslashes included, is kept as written.
std::string escapeControls(std::string_view text);

}  // namespace Platform
