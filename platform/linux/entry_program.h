#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Platform::Linux {

// Real entries are a few kilobytes; the largest in a desktop install (with every translation of
// their Name and Comment) stay well below this.
inline constexpr std::size_t maxDesktopEntryBytes = 64 * 1024;

// The keys and values of a desktop entry's [Desktop Entry] group, trimmed and as written, in file
// order; a repeated key comes each time it is written (GLib takes the last).
std::vector<std::pair<std::string_view, std::string_view>> mainGroupValues(std::string_view text);

// The program a desktop entry's text depends on: its TryExec, else the first word of its Exec
// after the entry format's unescaping and unquoting. None when it names neither (an empty string
// is "none" too). Only the [Desktop Entry] group is read.
struct EntryProgram {
  std::optional<std::string> program;
};
EntryProgram entryProgram(std::string_view text);

// Where `program` runs from: itself when it is an absolute path to an executable regular file,
// or, for a bare name, the first such file of that name in a folder of `searchPath` (a PATH
// value). None for anything else (a relative path, a name found nowhere).
std::optional<std::string> findProgram(const std::string& program, std::string_view searchPath);

// findProgram() on $PATH.
std::optional<std::string> findProgram(const std::string& program);

}  // namespace Platform::Linux
