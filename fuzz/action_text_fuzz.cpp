// The ACTION:TAG text `tandrel run` takes: any bytes split into a selector and a tag, or not;
// what splits prints back to the same text when its selector names an action.
#include <cstdint>
#include <string>
#include <string_view>

#include "extension/action_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parts = ActionText::split(text);
  if (!parts) return 0;
  if (parts->selector.empty() || parts->selector.back() != ':') __builtin_trap();
  if (const auto action = ActionText::named(parts->selector)) {
    const std::string printed = ActionText::format(*action, parts->tag);
    const auto again = ActionText::split(printed);
    if (!again || again->selector != parts->selector || again->tag != parts->tag) __builtin_trap();
  }
  return 0;
}
