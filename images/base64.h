#pragma once

#include <string>
#include <string_view>

namespace Images {

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks), appended to `out`, so a
// prefix such as a data URI's costs no second copy of a large text.
void appendBase64(std::string& out, std::string_view bytes);

inline std::string encodeBase64(std::string_view bytes) {
  std::string text;
  appendBase64(text, bytes);
  return text;
}

}  // namespace Images
