#pragma once

#include <string>
#include <vector>

// `tandrel config [show | path | set [--force] KEY VALUE]`. Returns the exit status; throws
// UsageError. Without `force`, set refuses to write over a settings file that cannot be read.
int runConfigCommand(const std::vector<std::string>& words, bool force);
