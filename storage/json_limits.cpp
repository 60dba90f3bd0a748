/*
 * Walks JSON text once, tracking strings and bracket depth, to find where nesting first exceeds a
 * limit.
 */
#include "storage/json_limits.h"

namespace JsonLimits {

std::size_t tooDeepAt(std::string_view text, std::size_t maxDepth) {
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (inString) {
      if (c == '\\') ++at;  // the escaped character cannot end the string
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return at;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // A stray closer at depth 0 is skipped, as the unsigned count would wrap.
      --depth;
    }
  }
  return std::string_view::npos;
}

}  // namespace JsonLimits
