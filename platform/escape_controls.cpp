#include "platform/escape_controls.h"

#include <cstddef>

namespace Platform {
namespace {

void appendHex(std::string& out, unsigned value) {
  static constexpr char digits[] = "0123456789abcdef";
  out += "\\x";
  out += digits[(value >> 4) & 15];
  out += digits[value & 15];
}

// The length of the well-formed UTF-8 sequence at `at`, or 0 when the byte there starts none
// (overlong forms and surrogates included, as a decoder would refuse them).
std::size_t sequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(at);
  std::size_t length = 0;
  unsigned low = 0x80, high = 0xBF;  // the allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  return length;
}

}  // namespace

std::string escapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c >= 0x20 && c < 0x7F) {
      out += char(c);
      ++at;
      continue;
    }
    if (c < 0x80) {
      if (c == '\n') out += "\\n";
      else if (c == '\r') out += "\\r";
      else if (c == '\t') out += "\\t";
      else appendHex(out, c);
      ++at;
      continue;
    }
    const std::size_t length = sequenceLength(text, at);
    if (length == 0) {
      appendHex(out, c);  // not UTF-8: the byte as it is
      ++at;
    } else if (c == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) {
      appendHex(out, static_cast<unsigned char>(text[at + 1]));  // C1 control U+0080..U+009F
      at += 2;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  return out;
}

}  // namespace Platform
