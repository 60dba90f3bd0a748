#pragma once

#include <string>
#include <vector>

#include "storage/config.h"

// The configured editors at whose path something exists, in configured order. The menu and
// the open-with handler both find an editor by its position in this list.
std::vector<std::string> existingEditors(const Config& config);
