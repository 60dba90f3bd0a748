#pragma once

#include <string>

namespace Platform {

// The desktop registry's MIME type for a file name, from its extension alone (never the
// contents); empty when the registry does not know the extension for certain. Throws
// std::runtime_error when the registry cannot be reached at all.
std::string mimeTypeForName(const std::string& fileName);

}  // namespace Platform
