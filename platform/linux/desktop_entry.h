#pragma once

#include <glib.h>

#include <cstddef>
#include <string>

namespace Platform::Linux {

// Real entries are a few kilobytes; the largest in a desktop install (with every translation of
// their Name and Comment) stay well below this.
inline constexpr std::size_t maxDesktopEntryBytes = 64 * 1024;

// A .desktop file read through the bounded reader and parsed from memory, so that a FIFO, a
// device or a huge file named as an application can neither hang nor slow the caller. Null when
// the file is not a readable regular file of at most maxDesktopEntryBytes or is not a key file;
// then `why`, when given, says which.
GKeyFile* loadDesktopEntry(const std::string& path, std::string* why = nullptr);

}  // namespace Platform::Linux
