// Escaping outside text for a terminal or the log, on arbitrary bytes: what comes out holds no
// control character or text-reordering mark at all, is UTF-8 throughout, and text without
// anything to escape comes out as it went in.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/escape_controls.h"

namespace {

// Well-formed UTF-8 without C0, DEL or C1 controls, bidirectional marks or line separators: decoding by hand, independently of the
// escaping code's own decoder.
bool clean(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
      if (lead < 0x20 || lead == 0x7F) return false;
      ++at;
      continue;
    }
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || at + length > text.size()) return false;
    std::uint32_t point = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(text[at + i]);
      if ((next & 0xC0) != 0x80) return false;
      point = point << 6 | (next & 0x3F);
    }
    const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
    if (point >= 0x80 && point <= 0x9F) return false;
    // Marks that reorder or break a line: bidirectional controls, line and paragraph separators.
    if (point == 0x061C || point == 0x200E || point == 0x200F || (point >= 0x202A && point <= 0x202E) ||
        (point >= 0x2066 && point <= 0x2069) || point == 0x2028 || point == 0x2029)
      return false;
    at += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string shown = Platform::escapeControls(text);
  if (!clean(shown)) __builtin_trap();
  if (clean(text) && shown != text) __builtin_trap();
  return 0;
}
