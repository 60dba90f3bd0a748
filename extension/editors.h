#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "storage/config.h"

// Whether an open-with choice works on a folder: one of the first 256 items of the items menu's
// selection is a folder, or there is no selection and so the menu's folder is the target. The
// menu and the open-with handler both ask this of the same selection.
bool targetsFolder(bool itemsMenu, const std::vector<std::filesystem::path>& selection);

// The configured editors that are installed (Platform::applicationInstalled), in configured
// order; for a folder target only those that open folders (Platform::applicationOpensFolders),
// since the others answer "Is a directory". The menu and the open-with handler both find an
// editor by its position in this list.
std::vector<std::string> installedEditors(const Config& config, bool forFolder);

// Whether the open-terminal item is offered: not when the terminal is a desktop entry that is not
// installed (Platform::applicationInstalled), which could not start when clicked. Any other path,
// even one where nothing is, is used as configured, and a failed start is reported.
bool terminalOffered(const Config& config);
