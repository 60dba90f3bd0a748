#pragma once

#include <glib.h>

#include <string>

#include "platform/linux/entry_program.h"

namespace Platform::Linux {

// A .desktop file read through the bounded reader and parsed from memory, so that a FIFO, a
// device or a huge file named as an application can neither hang nor slow the caller. Null when
// the file is not a readable regular file of at most maxDesktopEntryBytes or is not a key file;
// then `why`, when given, says which.
GKeyFile* loadDesktopEntry(const std::string& path, std::string* why = nullptr);

}  // namespace Platform::Linux
