#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "companion/ombrix.h"

// The import call's written forms, inside libtandrel-companion.so.
namespace Ombrix::detail {

// {"items":[{"path":"…"},…]}: compact, every "/" written as "\/", UTF-8 as is.
// Throws Problem::failed when a path is not UTF-8 text, which JSON cannot carry.
std::string requestBody(const std::vector<std::filesystem::path>& urls);

// The answer to an import call: an Outcome for status 200, else Problem::failed.
Outcome outcomeFrom(long status, const std::string& body);

}  // namespace Ombrix::detail
