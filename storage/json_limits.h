#pragma once

#include <cstddef>
#include <string_view>

// Limits for JSON text that another program or the user controls, checked before it is parsed.
namespace JsonLimits {

// Far deeper than any file of ours nests (the settings file: two levels).
constexpr std::size_t kMaxDepth = 64;

// The byte offset of the first "[" or "{" that opens a level deeper than `maxDepth`, or npos
// when there is none. One pass, no allocation: "[" repeated for megabytes costs a few bytes'
// look each instead of a parser's stack. Brackets inside strings do not count.
std::size_t tooDeepAt(std::string_view text, std::size_t maxDepth = kMaxDepth);

}  // namespace JsonLimits
