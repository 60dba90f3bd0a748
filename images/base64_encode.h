#pragma once

#include <string>
#include <string_view>

namespace Images {

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string encodeBase64(std::string_view bytes);

}  // namespace Images
