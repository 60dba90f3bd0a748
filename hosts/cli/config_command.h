#pragma once

#include <string>
#include <vector>

// `tandrel config [show | path | set KEY VALUE]`. Returns the exit status; throws UsageError.
int runConfigCommand(const std::vector<std::string>& words);
