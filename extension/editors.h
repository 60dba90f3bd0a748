#pragma once

#include <string>
#include <vector>

#include "storage/config.h"

// The configured editors that are installed (Platform::applicationInstalled), in configured
// order. The menu and the open-with handler both find an editor by its position in this list.
std::vector<std::string> installedEditors(const Config& config);

// Whether the open-terminal item is offered: not when the terminal is a desktop entry that is not
// installed (Platform::applicationInstalled), which could not start when clicked. Any other path,
// even one where nothing is, is used as configured, and a failed start is reported.
bool terminalOffered(const Config& config);
