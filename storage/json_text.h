#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How our JSON text is written and which text is refused before parsing, for every file and
// message we exchange: the settings file, the cut list, Ombrix's api.json and its import service.
// How deep outside text may nest is in json_limits.h.
namespace JsonText {

// `json` with every "/" written as "\/", as the files' first writers spell them. Exact on what a
// standard JSON writer makes: none of its escapes holds a "/", so each one is inside a string.
inline std::string escapeSlashes(std::string_view json) {
  std::string escaped;
  escaped.reserve(json.size() + json.size() / 8);
  for (char c : json) {
    if (c == '/') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// The offset of the first NUL byte, or npos. Text that holds one is refused: JSON has no place
// for it, and the parser takes it for the end of the text and would ignore whatever follows.
inline std::size_t nulAt(std::string_view text) { return text.find('\0'); }

}  // namespace JsonText
