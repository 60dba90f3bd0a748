#pragma once

#include "storage/config.h"

// The settings, cached by the settings file's modification time.
namespace ConfigStore {

// Never fails: a missing or broken file gives the default record.
Config load();

// Writes the record atomically; false when it could not be written.
bool save(const Config& config);

}  // namespace ConfigStore
