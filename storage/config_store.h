#pragma once

#include <optional>
#include <string>

#include "storage/config.h"

// The settings, cached by the settings file's modification time.
namespace ConfigStore {

// Never fails: a missing or broken file gives the default record.
Config load();

// Why the settings file on disk is not one that load() can read ("parse error at line 2,
// column 5: …", "larger than 1048576 bytes"), or nullopt when it is, or when there is none.
// For writers: load() quietly takes the defaults in place of such a file, and saving over it
// would lose whatever the user had in it.
std::optional<std::string> problem();

// Writes the record atomically; false when it could not be written.
bool save(const Config& config);

}  // namespace ConfigStore
